/*
 * Checks how TemplateCache keeps, ages and evicts template documents read from a temporary
 * directory of template files. Each test writes files through TemplateFiles and builds a cache
 * from its settings, with cacheTime in milliseconds and cacheSize as a budget. It then rewrites
 * the files. If a later getTemplate still returns the old text, the entry was served from the
 * cache; if it returns the new text, the file was read again. TemplatesTestAccess exposes the
 * parsed settings, and MessageCapture collects the critical messages logged for missing templates.
 */
#include "messagecapture.h"
#include "templatecache.h"
#include "templatefiles.h"
#include "templatestestaccess.h"

#include <QDateTime>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>
#include <vector>

using tarnvik::Template;
using tarnvik::TemplateCache;
using tarnvik::TemplatesTestAccess;

namespace {

// One hour in milliseconds (60 × 60 × 1000), so no entry made with it expires while a test runs.
const int hour = 3600000;

// Goes through Template's conversion to QString, so QCOMPARE compares plain text rather than
// Template objects.
QString text(const Template& page)
{
    return page;
}

} // namespace

class TestTemplateCache : public QObject
{
    Q_OBJECT
private slots:
    void keepsDocumentWithinCacheTime();
    void rereadsExpiredDocument();
    void missingTemplateIsRemembered();
    void cacheTimeZeroNeverExpires();
    void languageMissesAreCached();
    void documentLargerThanBudgetIsNotKept();
    void leastRecentlyUsedIsEvictedFirst();
    void rememberedMissesCountAgainstTheBudget();
    void settingsThatAreNotNumbers();
    void fillingLeavesCachedDocumentAlone();
    void concurrentRequests();
};

void TestTemplateCache::keepsDocumentWithinCacheTime()
{
    TemplateFiles dir;
    QVERIFY(dir.isValid());
    QVERIFY(dir.write("page", "first"));
    TemplateCache cache(dir.settings({{"cacheTime", hour}}));
    QCOMPARE(TemplatesTestAccess::cacheTimeout(cache), hour);
    // No cacheSize was given, so this is the budget the cache falls back to.
    QCOMPARE(TemplatesTestAccess::cacheSize(cache), 1000000);

    QCOMPARE(text(cache.getTemplate("page", "")), QString("first"));
    QVERIFY(dir.write("page", "second"));
    // The file has changed, but the entry is younger than an hour, so the first text is still
    // served.
    QCOMPARE(text(cache.getTemplate("page", "")), QString("first"));
}

void TestTemplateCache::rereadsExpiredDocument()
{
    TemplateFiles dir;
    QVERIFY(dir.isValid());
    QVERIFY(dir.write("page", "first"));
    // A lifetime of 1 ms lets the entry expire almost at once.
    TemplateCache cache(dir.settings({{"cacheTime", 1}}));

    QCOMPARE(text(cache.getTemplate("page", "")), QString("first"));
    QVERIFY(dir.write("page", "second"));
    // Retries for up to 10 s because the moment of expiry depends on the clock; a cache that never
    // rereads keeps returning the first text and fails here.
    QTRY_COMPARE_WITH_TIMEOUT(text(cache.getTemplate("page", "")), QString("second"), 10000);
}

void TestTemplateCache::missingTemplateIsRemembered()
{
    TemplateFiles dir;
    QVERIFY(dir.isValid());
    TemplateCache cache(dir.settings({{"cacheTime", hour}}));
    const QString message = "TemplateCache: cannot find template page";

    MessageCapture messages;
    const Template first = cache.getTemplate("page", "");
    // A missing template yields an empty Template that still carries the requested name as its
    // source.
    QVERIFY(first.text().isEmpty());
    QCOMPARE(first.getSourceName(), QString("page"));
    QVERIFY(dir.write("page", "created later"));
    const Template second = cache.getTemplate("page", "");

    // Every request reports the missing template, but the file is not
    // looked for again while the empty entry is fresh.
    QVERIFY(second.text().isEmpty());
    QCOMPARE(messages.criticals(), (QStringList{message, message}));
}

void TestTemplateCache::cacheTimeZeroNeverExpires()
{
    TemplateFiles dir;
    QVERIFY(dir.isValid());
    QVERIFY(dir.write("page", "first"));
    TemplateCache cache(dir.settings({{"cacheTime", 0}}));
    // 0 is kept as given, not replaced by a default.
    QCOMPARE(TemplatesTestAccess::cacheTimeout(cache), 0);

    MessageCapture messages;
    QCOMPARE(text(cache.getTemplate("page", "")), QString("first"));
    // The miss is remembered as well, so the file written later must also stay hidden.
    QVERIFY(cache.getTemplate("later", "").text().isEmpty());
    QVERIFY(dir.write("page", "second"));
    QVERIFY(dir.write("later", "created later"));
    // Let the clock move on, so that any finite lifetime would have run out.
    const qint64 until = QDateTime::currentMSecsSinceEpoch() + 5;
    // Polls until at least 5 ms have passed on the wall clock instead of sleeping for a fixed
    // time.
    QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentMSecsSinceEpoch() > until, 10000);

    QCOMPARE(text(cache.getTemplate("page", "")), QString("first"));
    QVERIFY(cache.getTemplate("later", "").text().isEmpty());
}

void TestTemplateCache::languageMissesAreCached()
{
    TemplateFiles dir;
    QVERIFY(dir.isValid());
    QVERIFY(dir.write("problemset", "plain"));
    TemplateCache cache(dir.settings({{"cacheTime", hour}}));
    // Yields the candidates problemset-de_DE, problemset-de and problemset-en, none of which
    // exists at the first request.
    const QString header = "de-DE,de;q=0.9,en;q=0.8";

    const Template first = cache.getTemplate("problemset", header);
    QCOMPARE(first.getSourceName(), QString("problemset"));
    QVERIFY(dir.write("problemset-de_DE", "german"));
    QVERIFY(dir.write("problemset-de", "german"));
    QVERIFY(dir.write("problemset-en", "english"));

    // Each variant miss was cached by the first request, so the new files go unseen and the plain
    // document is returned.
    const Template second = cache.getTemplate("problemset", header);
    QCOMPARE(text(second), QString("plain"));
    QCOMPARE(second.getSourceName(), QString("problemset"));

    // The variants are there; only the remembered misses kept them hidden.
    TemplateCache fresh(dir.settings({{"cacheTime", hour}}));
    QCOMPARE(fresh.getTemplate("problemset", header).getSourceName(), QString("problemset-de_DE"));
}

void TestTemplateCache::documentLargerThanBudgetIsNotKept()
{
    TemplateFiles dir;
    QVERIFY(dir.isValid());
    // 11 characters, one over the budget of 10 set below.
    QVERIFY(dir.write("large", "0123456789A"));
    QVERIFY(dir.write("small", "0123456789"));
    TemplateCache cache(dir.settings({{"cacheSize", 10}, {"cacheTime", hour}}));

    QCOMPARE(text(cache.getTemplate("large", "")), QString("0123456789A"));
    QCOMPARE(text(cache.getTemplate("small", "")), QString("0123456789"));
    QVERIFY(dir.write("large", "abcdefghijK"));
    QVERIFY(dir.write("small", "abcdefghij"));

    // The large document was returned earlier but never stored, so its new text is read now.
    QCOMPARE(text(cache.getTemplate("large", "")), QString("abcdefghijK"));
    // A document of exactly the budget fits and stays cached.
    QCOMPARE(text(cache.getTemplate("small", "")), QString("0123456789"));
}

void TestTemplateCache::leastRecentlyUsedIsEvictedFirst()
{
    TemplateFiles dir;
    QVERIFY(dir.isValid());
    const QStringList names{"a", "b", "c", "d"};
    for (const QString& name : names)
        QVERIFY(dir.write(name, name.toUtf8().repeated(10)));
    // A budget of 30 holds three 10-character documents, and cacheTime 0 removes expiry, so only
    // eviction decides what stays.
    TemplateCache cache(dir.settings({{"cacheSize", 30}, {"cacheTime", 0}}));

    // After a, b and c the budget is full; asking for a again makes b the least recently used
    // before d arrives.
    for (const char* name : {"a", "b", "c", "a", "d"})
        QCOMPARE(text(cache.getTemplate(name, "")), QString(name).repeated(10));
    for (const QString& name : names)
        QVERIFY(dir.write(name, name.toUpper().toUtf8().repeated(10)));

    // "d" needed room for 10: only "b", used least recently, had to go.
    QCOMPARE(text(cache.getTemplate("a", "")), QString("a").repeated(10));
    QCOMPARE(text(cache.getTemplate("c", "")), QString("c").repeated(10));
    QCOMPARE(text(cache.getTemplate("d", "")), QString("d").repeated(10));
    // b alone was evicted, so it is the only one read again and shows the new upper-case content.
    QCOMPARE(text(cache.getTemplate("b", "")), QString("B").repeated(10));
}

void TestTemplateCache::rememberedMissesCountAgainstTheBudget()
{
    // Any client can name languages without end; their misses must not pile
    // up beyond the budget, so the oldest ones give way like documents.
    TemplateFiles dir;
    QVERIFY(dir.isValid());
    QVERIFY(dir.write("page", "plain"));
    // A budget of 40 with no expiry means only eviction can drop a remembered miss.
    TemplateCache cache(dir.settings({{"cacheSize", 40}, {"cacheTime", 0}}));

    // Misses page-aa, then stores the plain document along with the remembered miss.
    QCOMPARE(text(cache.getTemplate("page", "aa")), QString("plain"));
    QVERIFY(dir.write("page-aa", "remembered miss"));
    QCOMPARE(text(cache.getTemplate("page", "aa")), QString("plain"));

    // Six more misses of 7 code units each overflow the budget of 40.
    QCOMPARE(text(cache.getTemplate("page", "b1,b2,b3,b4,b5,b6")), QString("plain"));
    // The page-aa miss, being the oldest, was pushed out, because 6 × 7 = 42 already exceeds 40 on
    // its own; the page-aa file written earlier is now found.
    QCOMPARE(text(cache.getTemplate("page", "aa")), QString("remembered miss"));
}

void TestTemplateCache::settingsThatAreNotNumbers()
{
    TemplateFiles dir;
    QVERIFY(dir.isValid());
    QVERIFY(dir.write("page", "first"));
    TemplateCache cache(dir.settings({{"cacheSize", "lots"}, {"cacheTime", "forever"}}));
    // Values that do not parse as numbers become 0 for both settings.
    QCOMPARE(TemplatesTestAccess::cacheSize(cache), 0);
    QCOMPARE(TemplatesTestAccess::cacheTimeout(cache), 0);

    // A budget of 0 keeps no document, however long entries would live.
    QCOMPARE(text(cache.getTemplate("page", "")), QString("first"));
    QVERIFY(dir.write("page", "second"));
    QCOMPARE(text(cache.getTemplate("page", "")), QString("second"));
}

void TestTemplateCache::fillingLeavesCachedDocumentAlone()
{
    TemplateFiles dir;
    QVERIFY(dir.isValid());
    // Holds a loop, a condition and a variable, so every kind of filling is applied to the copy.
    const QByteArray source = "{loop r}<{r.v}>{end r}{if c}yes{end c}{name}";
    QVERIFY(dir.write("page", source));
    TemplateCache cache(dir.settings({{"cacheTime", hour}}));

    Template page = cache.getTemplate("page", "");
    // Each filling call is expected to return 1 on this source.
    QCOMPARE(page.loop("r", 2), 1);
    QCOMPARE(page.setVariable("r0.v", "x"), 1);
    QCOMPARE(page.setCondition("c", false), 1);
    QCOMPARE(page.setVariable("name", "N"), 1);
    // Loop r with 2 makes r0 and r1. Only r0.v was set, so {r1.v} stays as written, and the false
    // condition drops yes.
    QCOMPARE(text(page), QString("<x><{r1.v}>N"));

    // A new request still yields the unfilled source: filling changed only the returned copy, not
    // the cached entry.
    QCOMPARE(text(cache.getTemplate("page", "")), QString::fromUtf8(source));
}

void TestTemplateCache::concurrentRequests()
{
    TemplateFiles dir;
    QVERIFY(dir.isValid());
    const int templates = 6;
    for (int i = 0; i < templates; ++i)
        QVERIFY(dir.write("page" + QString::number(i), QByteArray::number(i).repeated(100 + i)));
    // Room for about three documents: the threads keep evicting each other.
    TemplateCache cache(dir.settings({{"cacheSize", 350}, {"cacheTime", 0}}));

    // Shared by all threads: the number of wrong texts seen and the number of threads that
    // finished.
    std::atomic<int> wrong{0};
    std::atomic<int> done{0};
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back(QThread::create([&cache, &wrong, &done, t] {
            for (int round = 0; round < 300; ++round) {
                // Each thread starts at a different template and cycles through all six, so
                // different names are requested at the same time.
                const int i = (round + t) % templates;
                // The language header adds remembered misses for the variant names, which compete
                // for the same budget as the documents.
                const Template page = cache.getTemplate("page" + QString::number(i), "de-DE,en");
                if (text(page) != QString::number(i).repeated(100 + i))
                    ++wrong;
            }
            ++done;
        }));
        threads.back()->start();
    }
    for (const auto& thread : threads)
        QVERIFY(thread->wait(60000));
    QCOMPARE(done.load(), 4);
    // Every one of the 4 × 300 requests must have returned the text belonging to the name it asked
    // for.
    QCOMPARE(wrong.load(), 0);
}

QTEST_GUILESS_MAIN(TestTemplateCache)
#include "tst_templatecache.moc"
