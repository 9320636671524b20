// The letter sets built while the library loads: the exported sets and the
// case classes, and the nine sets of every language.

#include "GlyphbaseTestSupport.h"
#include "LetterSet.h"

#include <string>
#include <vector>

using namespace GlyphbaseTesting;

namespace {

CLetterSet Parsed(const char16_t* text)
{
    CLetterSet set;
    EXPECT_TRUE(NObj::Value(text, set));
    return set;
}

bool Equal(const CLetterSet& a, const CLetterSet& b)
{
    return a.Has(b) && b.Has(a);
}

std::vector<short> ValidLanguages()
{
    std::vector<short> languages;
    for (short l = 0; l < Glyphbase::GetLanguagesCount(); ++l)
        if (Glyphbase::IsValidLanguageId(l))
            languages.push_back(l);
    return languages;
}

using TSetOfLanguage = const CLetterSet& (*)(short);
const TSetOfLanguage kRoles[] = {
    Glyphbase::GetLanguageAlphabet,          Glyphbase::GetLanguagePrefixes,
    Glyphbase::GetLanguageSuffixes,          Glyphbase::GetLanguageInterwordPunctuators,
    Glyphbase::GetLanguageIgnorableLetters,  Glyphbase::GetLanguageDigits,
    Glyphbase::GetLanguageDigitsPrefixes,    Glyphbase::GetLanguageDigitsSuffixes,
    Glyphbase::GetLanguageDigitsSeparators,
};

class BuiltInSets : public NamedChecks {};

TEST_P(BuiltInSets, Hold)
{
    GetParam().run();
}

INSTANTIATE_TEST_SUITE_P(Table, BuiltInSets, ::testing::Values(
    CNamedCheck{"the exported sets",
                [] {
                    EXPECT_EQ(Glyphbase::ValidLetters.LettersCount(), 7682);
                    EXPECT_EQ(Glyphbase::DigitLetters.LettersCount(), 10);
                    EXPECT_EQ(Glyphbase::LinguisticCapitalLetters.LettersCount(), 314);
                    EXPECT_EQ(Glyphbase::LinguisticSmallLetters.LettersCount(), 325);
                    EXPECT_EQ(Glyphbase::LinguisticTitleLetters.LettersCount(), 0);
                    EXPECT_EQ(Glyphbase::LinguisticLetters.LettersCount(), 7325);
                    EXPECT_TRUE(Glyphbase::DigitLetters.Has(L("0")) && Glyphbase::DigitLetters.Has(L("9")));
                }},
    CNamedCheck{"the case classes are the letters of that case",
                [] {
                    for (short l = 0; l < Glyphbase::GetLetterCount(); ++l) {
                        const bool valid = Glyphbase::IsValidLetter(l);
                        const LetterCase c = Glyphbase::LinguisticLetterCase(l);
                        EXPECT_EQ(Glyphbase::LinguisticCapitalLetters.Has(l), valid && c == LC_Capital) << l;
                        EXPECT_EQ(Glyphbase::LinguisticSmallLetters.Has(l), valid && c == LC_Small) << l;
                        EXPECT_EQ(Glyphbase::ValidLetters.Has(l), valid) << l;
                    }
                    EXPECT_TRUE(Glyphbase::LinguisticLetters.Has(Glyphbase::LinguisticCapitalLetters));
                    EXPECT_TRUE(Glyphbase::LinguisticLetters.Has(Glyphbase::LinguisticSmallLetters));
                }},
    CNamedCheck{"word letters",
                [] {
                    for (const char* name : {"A", "_\xE0", "j_number_zero", "hi_sm", "G'2", "alpha"})
                        EXPECT_TRUE(Glyphbase::LinguisticLetters.Has(L(name))) << name;
                    for (const char* name : {"mu1", "0", "SPACE", "-", "as", "Ohm", "dev_om"})
                        EXPECT_FALSE(Glyphbase::LinguisticLetters.Has(L(name))) << name;
                }},
    CNamedCheck{"the interword signs of English count each letter once",
                [] {
                    const CLetterSet& signs = Glyphbase::GetLanguageInterwordPunctuators(Language("EnglishUnitedStates"));
                    EXPECT_EQ(signs.LettersCount(), 37);
                    EXPECT_TRUE(signs.Has(L("#")) && signs.Has(L("]")) && signs.Has(L("Euro")));
                }},
    CNamedCheck{"digits and the signs around them",
                [] {
                    const CLetterSet devanagari = Parsed(u"dev_0 dev_1 dev_2 dev_3 dev_4 dev_5 dev_6 dev_7 dev_8 dev_9");
                    EXPECT_TRUE(Equal(Glyphbase::GetLanguageDigits(Language("Hindi")), devanagari));
                    EXPECT_TRUE(Equal(Glyphbase::GetLanguageDigits(Language("Lithuanian")), Glyphbase::DigitLetters));
                    const CLetterSet prefixes = Parsed(u"# \u043D\u043C $ Pnd cent Yen . + -");
                    const CLetterSet suffixes = Parsed(u"% $ Pnd cent Yen dg");
                    const CLetterSet separators = Parsed(u", . + - / /1 : * &");
                    EXPECT_EQ(prefixes.LettersCount(), 9);
                    for (short l : ValidLanguages()) {
                        EXPECT_TRUE(Equal(Glyphbase::GetLanguageDigitsPrefixes(l), prefixes)) << l;
                        EXPECT_TRUE(Equal(Glyphbase::GetLanguageDigitsSuffixes(l), suffixes)) << l;
                        EXPECT_TRUE(Equal(Glyphbase::GetLanguageDigitsSeparators(l), separators)) << l;
                    }
                }},
    CNamedCheck{"alphabets",
                [] {
                    EXPECT_EQ(Glyphbase::GetLanguageAlphabet(Language("LithuanianClassic")).LettersCount(), 0);
                    const CLetterSet& lithuanian = Glyphbase::GetLanguageAlphabet(Language("Lithuanian"));
                    for (const char* name : {"Cv", "cv", "Zv", "zv", "e.", "U-", ".", "-"})
                        EXPECT_TRUE(lithuanian.Has(L(name))) << name;
                    EXPECT_FALSE(lithuanian.Has(L("q")));
                    EXPECT_EQ(Glyphbase::GetLanguageAlphabet(Language("Arabic")).LettersCount(), 0);
                    EXPECT_TRUE(Equal(Glyphbase::GetLanguageAlphabet(Language("DutchStandard")),
                                      Glyphbase::GetLanguageAlphabet(Language("DutchBelgian"))));
                    EXPECT_TRUE(Equal(Glyphbase::GetLanguageAlphabet(Language("Tatar")),
                                      Glyphbase::GetLanguageAlphabet(Language("Kalmyk"))));
                    EXPECT_TRUE(Glyphbase::GetLanguageAlphabet(Language("Turkish")).Has(L("I.")));
                }},
    CNamedCheck{"every set holds valid letters only",
                [] {
                    for (short l : ValidLanguages())
                        for (TSetOfLanguage role : kRoles)
                            EXPECT_TRUE(Glyphbase::ValidLetters.Has(role(l))) << l;
                    ExpectInternalError(u"Glyphbase", [] { Glyphbase::GetLanguageAlphabet(125); });
                }},
    CNamedCheck{"the Spanish group's word signs",
                [] {
                    const short spanish = Language("SpanishTraditionalSort");
                    for (const char* name : {"OldSpanish", "Galician", "SpanishPuertoRico"}) {
                        EXPECT_TRUE(Equal(Glyphbase::GetLanguageSuffixes(Language(name)),
                                          Glyphbase::GetLanguageSuffixes(spanish))) << name;
                        EXPECT_TRUE(Equal(Glyphbase::GetLanguagePrefixes(Language(name)),
                                          Glyphbase::GetLanguagePrefixes(spanish))) << name;
                    }
                    EXPECT_TRUE(Glyphbase::GetLanguagePrefixes(spanish).Has(L("?1")));
                    EXPECT_EQ(Glyphbase::GetLanguageSuffixes(spanish).LettersCount(), 18);
                }}));

struct CWrittenAlphabet {
    const char* language;
    int letters;
    const char16_t* text;
};

void PrintTo(const CWrittenAlphabet& c, std::ostream* os)
{
    *os << c.language;
}

class WrittenAlphabets : public ::testing::TestWithParam<CWrittenAlphabet> {};

TEST_P(WrittenAlphabets, AreTheirTexts)
{
    const CWrittenAlphabet& c = GetParam();
    const CLetterSet written = Parsed(c.text);
    EXPECT_EQ(written.LettersCount(), c.letters);
    EXPECT_TRUE(Equal(Glyphbase::GetLanguageAlphabet(Language(c.language)), written));
}

INSTANTIATE_TEST_SUITE_P(Table, WrittenAlphabets, ::testing::Values(
    CWrittenAlphabet{"EnglishUnitedStates", 55,
      u"A B C D E F G H I J K L M N O P Q R S T U V W X Y Z a b c d e f g h i j k l m n o p "
      u"q r s t u v w x y z . - '"},
    CWrittenAlphabet{"OldSpanish", 69,
      u"A B C D E F G H I J K L M N O P Q R S T U V W X Y Z a b c d e f g h i j k l m n o p "
      u"q r s t u v w x y z . - N~ n~ E/ e/ O/ o/ I/ i/ U/ u/ A/ a/ U: u: '"},
    CWrittenAlphabet{"RussianProperNames", 69,
      u"_А _Б _В _Г _Д _Е _Е: _Ж _З _И _Й _К _Л _М _Н _О _П _Р _С _Т _У _Ф _Х _Ц _Ч _Ш _Щ _Ъ "
      u"_Ы _Ь _Э _Ю _Я _а _б _в _г _д _е _е: _ж _з _и _й _к _л _м _н _о _п _р _с _т _у _ф _х "
      u"_ц _ч _ш _щ _ъ _ы _ь _э _ю _я . - '"},
    CWrittenAlphabet{"GermanNewSpellingMedical", 62,
      u"A B C D E F G H I J K L M N O P Q R S T U V W X Y Z A: O: U: a b c d e f g h i j k l "
      u"m n o p q r s t u v w x y z a: o: u: ss . ' -"},
    CWrittenAlphabet{"Greek", 73,
      u"Alpha Beta Gamma Delta Epsilon Zeta Eta Theta Iota Kappa Lambda Mu Nu Xi Omicron Pi "
      u"Rho Sigma Tau Upsilon Phi Chi Psi Omega alpha beta gamma delta epsilon zeta eta "
      u"theta iota kappa lambda mu nu xi omicron pi rho sigma sigma1 tau upsilon phi chi psi "
      u"omega Aton Epsiton Etaton Iotaton Omiton Upsiton Ometon Iodie Upsidie aton epsiton "
      u"etaton iotaton omiton upsiton ometon iodie upsidie idieton udieton ' . , -"},
    CWrittenAlphabet{"Hebrew", 30,
      u"alef bet gimel dalet he vav zayin het tet yod kaff kaf lamed memf mem nunf nun "
      u"samekh ayin pef pe tsadif tsadi qof resh shin tav maqaf geresh gershayim"},
    CWrittenAlphabet{"ArmenianGrabar", 79,
      u"ar_A ar_B ar_G ar_D ar_Ye ar_Z ar_E ar_Ea ar_Th ar_Zh ar_I ar_L ar_Kh ar_Ti ar_K "
      u"ar_H ar_Di ar_Gh ar_Tch ar_M ar_Y ar_N ar_Sh ar_Vo ar_Ch ar_P ar_J ar_Rr ar_S ar_V "
      u"ar_T ar_R ar_Ts ar_U ar_Pi ar_Q ar_O ar_F ar_a ar_b ar_g ar_d ar_ye ar_z ar_e ar_ea "
      u"ar_th ar_zh ar_i ar_l ar_kh ar_ti ar_k ar_h ar_di ar_gh ar_tch ar_m ar_y ar_n ar_sh "
      u"ar_vo ar_ch ar_p ar_j ar_rr ar_s ar_v ar_t ar_r ar_ts ar_u ar_pi ar_q ar_o ar_f "
      u"ar_ev ar_- ar_'"},
    CWrittenAlphabet{"Sanskrit", 90,
      u"dev_a dev_aa dev_i dev_ii dev_u dev_uu dev_r_voc dev_l_voc dev_e_can dev_e_sht dev_e "
      u"dev_ai dev_o_can dev_o_sht dev_o dev_au dev_ka dev_kha dev_ga dev_gha dev_nga dev_ca "
      u"dev_cha dev_ja dev_jha dev_nya dev_tta dev_ttha dev_dda dev_ddha dev_nna dev_ta "
      u"dev_tha dev_da dev_dha dev_na dev_nnna dev_pa dev_pha dev_ba dev_bha dev_ma dev_ya "
      u"dev_ra dev_rra dev_la dev_lla dev_llla dev_va dev_sha dev_ssa dev_sa dev_ha dev_khha "
      u"dev_ghha dev_za dev_dddha dev_rha dev_fa dev_yya dev_rr_voc dev_ll_voc dev_abbrev "
      u"dev_avagraha dev_aa_vow dev_i_vow dev_ii_vow dev_o_can_vow dev_o_sht_vow dev_o_vow "
      u"dev_au_vow dev_candrabindu dev_anusvara dev_visarga dev_nukta dev_u_vow dev_uu_vow "
      u"dev_r_voc_vow dev_rr_voc_vow dev_e_can_vow dev_e_sht_vow dev_e_vow dev_vow_ai "
      u"dev_virama dev_udatta dev_anudatta dev_grave dev_acute dev_l_voc_vow dev_ll_voc_vow"}));
} // namespace
