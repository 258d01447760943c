/*
 * Maps each PageText to its Chinese and English wording and picks a page's language from its
 * template name. The wording sits in one constant table, checked at compile time for count and
 * order, so an enum value indexes its own entry. On first use the table is decoded from UTF-8 into
 * QStrings once and kept for the life of the process. pageText, languageTag and resultName then
 * only choose between the two languages.
 */
#include "pagetexts.h"

#include "resultcode.h"

#include <array>

namespace {

// One table row: the enum value it belongs to and its wording in both languages, as string
// literals.
struct TextPair
{
    // Repeated in the row so inOrder() can compare it with the row's index.
    PageText id;
    const char* chinese; // UTF-8
    // The English texts are decoded as UTF-8 as well, which matters for the entry with non-ASCII
    // quotation marks.
    const char* english;
};

// In the order of PageText; textTable() checks that each entry sits at its
// own place, so a text can never answer for another.
constexpr TextPair texts[] = {
    {PageText::RefusedTitle, "请求被拒绝", "Request refused"},
    {PageText::CrossSiteMessage,
     "这个请求来自其他网站，为了保护你的账号，它没有被执行。请回到本站页面重新操作。",
     "This request came from another site and was not carried out, to protect your account. "
     "Please go back to a page of this site and try again."},
    {PageText::PostOnlyMessage, "这个操作只能通过页面上的表单提交。请回到本站页面重新操作。",
     "This action can only be sent by a form of the pages. Please go back to a page of this site "
     "and try again."},
    {PageText::LoginLockedTitle, "登录暂时被锁定", "Logging in is locked for now"},
    {PageText::LoginLockedMessage, "登录失败次数过多，请 %1 秒后再试。",
     "Too many failed logins. Please try again in %1 seconds."},
    {PageText::AccountDisabledTitle, "账号已停用", "Account disabled"},
    {PageText::AccountDisabledMessage, "这个账号已被管理员停用，不能登录，也不能提交程序。",
     "This account has been disabled by the administrator: it cannot log in or submit "
     "programs."},
    {PageText::SessionEndedMessage,
     "你的登录已失效（账号被停用、删除或更改了密码），程序没有保存。请重新登录。",
     "Your login has ended (the account was disabled, removed or given a new password); the "
     "program was not stored. Please log in again."},
    {PageText::ProgramTooLong, "程序太长：源代码不能超过 %1 KB（%2 字节）。",
     "The program is too long: the source code may have at most %1 KB (%2 bytes)."},
    {PageText::MatchNotRunning, "比赛没有在进行，现在不能提交。",
     "The match is not running; programs are not taken now."},
    {PageText::MatchEnded, "比赛已结束，现在不能提交。",
     "The match has ended; programs are no longer taken."},
    {PageText::ProblemNotInMatch, "这道题不属于本场比赛，不能提交。",
     "This problem is not part of the match; programs for it are not taken."},
    {PageText::Received, "已收到", "Received"},
    {PageText::Frozen, "已封榜", "Frozen"},
    {PageText::QueuePlace, "排队第 %1 位", "place %1 in the queue"},
    {PageText::JudgeOnline, "评测机在线", "Judge online"},
    {PageText::JudgeOffline, "评测机离线", "Judge offline"},
    {PageText::NoSuchSubmission, "无此提交", "No such submission"},
    {PageText::TestResults, "各测试点结果", "Results per test"},
    {PageText::TestName, "测试点", "Test"},
    {PageText::TestVerdict, "结果", "Verdict"},
    {PageText::TestTime, "CPU 时间（毫秒）", "CPU time (ms)"},
    {PageText::TestMemory, "内存（KB）", "Memory (KB)"},
    {PageText::TestMessage, "检查器信息", "Checker's message"},
    {PageText::TestSample, "样例", "sample"},
    {PageText::TestResultsSamplesOnly, "按比赛规则，只显示样例测试点的结果。",
     "Under the contest rules only the sample tests' results are shown."},
    {PageText::PdfStatement, "题面（PDF）", "Statement (PDF)"},
    {PageText::PdfOpen, "在新窗口中打开 PDF 题面", "Open the PDF statement in a new window"},
    {PageText::PdfNotShown, "浏览器没有在页面中显示 PDF，请用下面的链接打开。",
     "The browser does not show the PDF inside the page; open it with the link below."},
    {PageText::RejudgeOnlyAdministrator, "只有管理员可以重新评测。",
     "Only the administrator can rejudge."},
    {PageText::Rejudged, "已重新加入评测队列，排在所有新提交之后。",
     "Sent back to the judge's queue, behind every new submission."},
    {PageText::NotRejudged, "没有重新评测：这个提交正在等待评测或正在评测。",
     "Not rejudged: this submission is waiting for the judge or being judged."},
    {PageText::UnknownLanguage, "Unknow", "Unknown"},
    {PageText::StatusWithheld, "OI赛制 赛时不能查看成绩!",
     "Olympiad rules: results are not shown while the match runs."},
    {PageText::StandingsWithheld, "NOI比赛模式，赛时不能查看成绩!",
     "Olympiad rules: the standings are not shown while the match runs."},
    {PageText::StandingsRank, "序号", "Rank"},
    {PageText::StandingsName, "姓名", "Name"},
    {PageText::StandingsSolved, "AC数", "Solved"},
    {PageText::StandingsScore, "总分", "Score"},
    {PageText::StandingsTime, "时间", "Time"},
    {PageText::NoSuchMatch, "没有这场比赛。", "There is no such match."},
    {PageText::MatchStateRunning, "进行中", "running"},
    {PageText::MatchStateEnded, "已结束", "ended"},
    {PageText::ResultsOnlyAdministrator, "只有管理员可以下载比赛结果。",
     "Only the administrator can download the results."},
    {PageText::Administrator, "超级管理员", "Administrator"},
    {PageText::ControlLength, "比赛时长无效：请填写 1 到 %1 分钟的时长，或一个将来的结束时间。",
     "Invalid match length: give a length of 1 to %1 minutes, or an end time in the future."},
    {PageText::ControlFreeze, "封榜时间无效：封榜需要比赛有结束时间，且不能长于比赛时长。",
     "Invalid freeze: a freeze needs a match with an end time and cannot be longer than the "
     "match."},
    {PageText::ControlNotice, "公告没有发布：内容不能为空，最多 %1 个字。",
     "The announcement was not posted: it cannot be empty and may have at most %1 characters."},
    {PageText::ControlStore, "操作没有完成：比赛状态或公告无法保存，请查看服务器日志。",
     "Not done: the match state or the announcement could not be saved; see the server's log."},
    {PageText::NameAllowedCharacters,
     "用户名可以用字母、数字、下划线和汉字，不能含空格和标点符号。",
     "A user name may use letters, digits, the underscore and Chinese characters, but no spaces "
     "or punctuation."},
    {PageText::NameEmpty, "用户名不能为空", "The user name is empty"},
    {PageText::NameIllegalCharacter, "用户名存在非法字符",
     "The user name holds a character that is not allowed"},
    {PageText::NameInvisibleCharacter, "用户名不能含有控制字符或不可见字符",
     "The user name cannot hold control or invisible characters"},
    {PageText::NameTooLong, "用户名不能超过 %1 个字符，你输入了 %2 个",
     "A user name may have at most %1 characters; you typed %2"},
    {PageText::NameLikeAdministrator, "用户名与管理员的用户名相同或相似",
     "The user name is the administrator's or looks like it"},
    {PageText::NameLikeExisting, "用户名与一个已有的用户名看起来一样",
     "The user name looks the same as one that is taken"},
    {PageText::RegistrationClosedTitle, "注册已关闭", "Registration closed"},
    {PageText::RegistrationClosedMessage, "现在不开放注册新账号。请向比赛的组织者索取账号。",
     "New accounts cannot be registered now. Please ask the contest's organiser for an "
     "account."},
    {PageText::RegistrationMatchStartedMessage,
     "比赛已经开始，比赛期间不开放注册新账号。请向比赛的组织者索取账号。",
     "The match has started: no new accounts can be registered while it runs. Please ask the "
     "contest's organiser for an account."},
    {PageText::NameExists, "用户名已存在!", "This user name is taken!"},
    {PageText::PasswordEmpty, "密码不能为空", "The password is empty"},
    {PageText::PasswordZeroByte, "密码不能含有空字符（U+0000）",
     "The password cannot hold the null character (U+0000)"},
    {PageText::PasswordMismatch, "两次输入的密码不一致", "The two passwords differ"},
    {PageText::CharacterAt, "：第 %1 个字符是%2", ": character %1 is %2"},
    {PageText::CharacterSpace, "空格", "a space"},
    {PageText::CharacterFullWidthSpace, "全角空格", "a full-width space"},
    {PageText::CharacterInvisible, "不可见字符 %1", "the invisible character %1"},
    {PageText::CharacterQuoted, "“%1”", "“%1”"},
};

// Count is taken as the number of texts; the two assertions below fail the build if the table
// disagrees.
constexpr int textCount = int(PageText::Count);
// Adding an enumerator without a row, or one row too many, stops compilation here.
static_assert(sizeof(texts) / sizeof(texts[0]) == textCount, "every page text has both languages");

// Evaluated at compile time: checks that the row at index i carries the id whose value is i, so
// the array indexing in pageText finds the right row.
constexpr bool inOrder()
{
    for (int i = 0; i < textCount; ++i) {
        if (int(texts[i].id) != i)
            return false;
    }
    return true;
}
static_assert(inOrder(), "the page texts are listed in the order of PageText");

// The texts decoded once, for both languages.
struct DecodedTexts
{
    // Indexed by int(PageText), in table order.
    std::array<QString, textCount> chinese;
    std::array<QString, textCount> english;

    // QString::fromUtf8 runs at run time, so the constant table cannot hold QStrings; each row is
    // converted here rather than on every pageText call.
    DecodedTexts()
    {
        for (int i = 0; i < textCount; ++i) {
            chinese[i] = QString::fromUtf8(texts[i].chinese);
            english[i] = QString::fromUtf8(texts[i].english);
        }
    }
};

const DecodedTexts& decoded()
{
    // Function-local static: built on the first pageText call, with thread-safe initialisation
    // since C++11, then only read by every thread.
    static const DecodedTexts table;
    return table;
}

} // namespace

// Reads the language from the part after the last dash of a template name: "status-en" is English,
// "status-zh_CN" Chinese.
PageLanguage languageOfTemplate(const QString& localizedName)
{
    const int dash = localizedName.lastIndexOf(QLatin1Char('-'));
    // A name without a dash, e.g. "index", is taken as Chinese.
    if (dash < 0)
        return PageLanguage::Chinese;
    // For a trailing dash the suffix is empty, which then reads as English.
    const QString language = localizedName.mid(dash + 1);
    // Any suffix that does not begin with zh, e.g. "de" or "en_GB", gives English; the comparison
    // ignores case, so "ZH" counts as Chinese.
    return language.startsWith(QLatin1String("zh"), Qt::CaseInsensitive) ? PageLanguage::Chinese
                                                                         : PageLanguage::English;
}

QChar languageTag(PageLanguage language)
{
    // A one-letter tag for the language: 'e' for English and 'z' for every other value.
    return language == PageLanguage::English ? QLatin1Char('e') : QLatin1Char('z');
}

QString pageText(PageText text, PageLanguage language)
{
    const int i = int(text);
    // An out-of-range value, including Count itself, gives an empty string instead of reading past
    // the arrays.
    if (i < 0 || i >= textCount)
        return QString();
    // Any language other than English selects the Chinese text.
    return language == PageLanguage::English ? decoded().english[i] : decoded().chinese[i];
}

QString resultName(int code, PageLanguage language)
{
    // Result names come from ResultCode, not from this table; its non-English name serves as the
    // Chinese one.
    return language == PageLanguage::English ? ResultCode::englishName(code)
                                             : ResultCode::name(code);
}
