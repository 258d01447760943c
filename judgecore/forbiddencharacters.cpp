#include "forbiddencharacters.h"

namespace {

// ASCII punctuation and the space first, then full-width punctuation and
// symbols, box drawing, numbered forms, Roman numerals, accented pinyin,
// Greek, Cyrillic, kana, bopomofo and parenthesised numerals.
const char16_t forbidden[] =
    u"\\'\" +-*/#$%&@|~^`,;.?!()[]{}<>"
    u"€＇－—―！＂＃％＆（），、．。／：；？＠［＼］＿｀ˋ｛｜｝～¨￣ˉˊˇ˙‖‘’"
    u"“”〈︿〉《》「」『』【】〔〕〖〗〃＋⊙＜＝＞±×÷∈∏∑√∝∠∥∧∨∩∪∫∮∴"
    u"∵∶∷∽≈≌≠≡≤≥≮≯⊥⌒■□▲△◆◇○◎●↑→↓←─━┄┅┈┉│┃┆┇┊┋┌"
    u"┍┎┏┐┑┒┓└┕┖┗┘┙┚┛├┝┞┟┠┡┢┣┤┥┦┧┨┩┪┫┬┭┮┯┰┱┲┳┴"
    u"┵┶┷┸┹┺┻┼┽┾┿╀╁╂╃╄╅╆╇╈╉╊╋¤￥§°·…‰※〓☆★♀♂①⑴⒈Ⅰ"
    u"②⑵⒉Ⅱ③⑶⒊Ⅲ④⑷⒋Ⅳ⑤⑸⒌Ⅴ⑥⑹⒍Ⅵ⑦⑺⒎Ⅶ⑧⑻⒏Ⅷ⑨⑼⒐Ⅸ⑩⑽⒑Ⅹ⑾⒒Ⅺ⑿"
    u"⒓Ⅻ⒀⒔⒁⒕⒂⒖⒃⒗⒄⒘⒅⒙⒆⒚⒇⒛∞áàǎā℃éèêěēíìǐī№óòǒōúù"
    u"üǔūǘǜǚǖαΑβΒγΓδΔεΕζΖηΗθΘιΙκΚλΛμΜνΝξΞοΟπΠρ"
    u"ΡσΣτΤυΥφΦχΧψΨωΩаАбБвВгГдДеЕёЁжЖзЗиИйЙкКл"
    u"ЛмМнНоОпПрРсСтТуУфФхХцЦчЧшШщЩъЪыЫьЬэЭюЮя"
    u"Яァぁアあィぃイいゥぅウうヴェぇエえォぉオおヵカかガがキきギぎクくグぐケけゲげコ"
    u"こゴごサさザざシしジじスすズずセせゼぜソそゾぞタたダだチちヂぢッっツつヅづテてデ"
    u"でトとドどナなニにヌぬネねノのハはバばパぱヒひビびピぴフふブぶプぷヘへベべペぺホ"
    u"ほボぼポぽマまミみムむメめモもャゃヤやュゅユゆョょヨよラらリりルるレれロろヮゎワ"
    u"わヰゐヱゑヲをンんㄅㄆㄇㄈㄉㄊㄋㄌㄍㄎㄏㄐㄑㄒㄓㄔㄕㄖㄗㄘㄙㄚㄛㄜㄝㄞㄟㄠㄡㄢㄣ"
    u"ㄤㄥㄦㄧㄨㄩ㈧㈡㈨㈥㈦㈢㈩㈣㈤㈠々";

} // namespace

const QString& forbiddenUserNameCharacters()
{
    static const QString characters =
        QString::fromUtf16(forbidden, int(sizeof(forbidden) / sizeof(forbidden[0])) - 1);
    return characters;
}
