// The UI text table: exact texts at the ids other modules use, the shared
// texts, the empty slots and the language rule.
#include "playcore/UiText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

namespace {

using namespace playcore;

// Each listed id must give this exact text both by default and with language 1.
TEST(UiText, TextsAtTheIdsInUse) {
    struct Case {
        int id;
        const char* text;
    };
    const Case cases[] = {
        {0, "閉じる"},
        {2, "CSV"},
        {25, "衝撃＋マニュアル"},
        {26, "常時"},
        {28, "駐車"},
        {33, "日付,"},
        {36, "フレームレート,"},
        {37, "%d個"},
        {40, "録画時間,"},
        {41, "開始時刻,"},
        {42, "録画トリガー,"},
        {48, "完了しました。"},
        {49, "終了"},
        {68, "ドライブサポート　急加速"},
        {91, "フルスクリーン（縦横比を維持）"},
        {93, "同名のファイルが存在します。続行しますか？"},
        {96, "CSVファイルが作成できません。"},
        {101, "動画ファイルがありません。"},
        {103, "出力先フォルダーを選択してください。"},
        {105, "表示数が1500を超えています。1500項目表示します。"},
        {106, "確認"},
        {107, "新しいバージョンのソフトを利用できます。\r\nダウンロードする場合は下記URLをクリッ"
              "クしてください。"},
        {113, "メイリオ"},
        {114, "FFmpegのコーデックをインストールしてください。"},
        {135, "実行中..."},
        {141, "駐車衝撃"},
        {145, "速度取締機"},
        {154, "全ての機能を有効にするために、OpenGL 3.3に対応したグラフィックスドライバーを"
              "インストールしてください。"},
        {165, "リヤカメラ"},
        {167, "メインカメラデータサイズ,"},
        {168, "リヤカメラデータサイズ"},
        {175, "正像/鏡像"},
        {176, "リヤ録画サイズ,"},
        {181, "ファイル名1,"},
        {182, "ファイル名2,"},
        {205, "：メインカメラ映像とリヤカメラ映像を別ウィンドウで同時に再生します。\n"},
        {206,
         "：メインカメラ映像またはリヤカメラ映像どちらかを再生します。\n　（映像表示切替え可）"},
        {208, "製品選択"},
        {209, "ご使用になられる製品をお選びください。"},
        {211, "現在使用中のビューワソフト："},
        {212, "ごみ箱に移動できません。\n%s\n完全に削除しますか？"},
        {213, "クリップを保存"},
        {219, "録画の終わりまでを保存します。"},
        {221, "クリップの保存に失敗しました。"},
        {223, "GPSトラックを書き出す"},
        {227, "日時・速度を表示"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Wrapping the result in std::string makes EXPECT_EQ compare contents rather than
        // pointers.
        EXPECT_EQ(std::string(ui_text(c.id)), c.text);
        EXPECT_EQ(std::string(ui_text(c.id, 1)), c.text);
    }
    // The longest text, checked by its ends and line breaks.
    const std::string t210 = ui_text(210);
    // rfind(prefix, 0) returns 0 only when the text starts with the prefix.
    EXPECT_EQ(t210.rfind("お使いのパソコンで、BrivonaFで", 0), 0u);
    // "い。" is 6 bytes in UTF-8 and the newline is 1, so the last 7 bytes are compared.
    EXPECT_EQ(t210.substr(t210.size() - 7), "い。\n");
    EXPECT_NE(t210.find("ください。\n\nなお"), std::string::npos);
}

TEST(UiText, FilledSlotsEmptySlotsAndSharedTexts) {
    std::set<std::string> distinct;
    // Every slot up to kUiTextSlots is walked. Ids below kUiTextCount must have text and report
    // HasUiText, the rest must be empty and report false, and language 1 must agree with the
    // default in each slot.
    for (int id = 0; id < kUiTextSlots; ++id) {
        SCOPED_TRACE(id);
        const std::string t = ui_text(id);
        EXPECT_EQ(HasUiText(id), id < kUiTextCount);
        EXPECT_EQ(t.empty(), id >= kUiTextCount);
        EXPECT_EQ(t, std::string(ui_text(id, 1)));
        if (!t.empty()) {
            distinct.insert(t);
        }
    }
    // Pairs of ids that must hold identical texts.
    const std::pair<int, int> shared[] = {{24, 29},   {27, 30},  {144, 146}, {81, 0},   {82, 4},
                                          {83, 6},    {84, 10},  {85, 11},   {86, 12},  {87, 16},
                                          {88, 17},   {89, 19},  {124, 16},  {125, 78}, {130, 80},
                                          {200, 186}, {201, 187}};
    for (const auto& [a, b] : shared) {
        EXPECT_EQ(std::string(ui_text(a)), ui_text(b)) << a << " " << b;
    }
    // Those pairs and 3/47 ("削除") are the only repeats.
    EXPECT_EQ(std::string(ui_text(3)), ui_text(47));
    // The 17 pairs and 3/47 give 18 repeated ids. The count of 211 distinct texts holds only if no
    // other filled slot repeats one.
    EXPECT_EQ(distinct.size(), 211u);
    // Ids on both sides of the valid range, including kUiTextCount itself, give "" and no text.
    for (int bad : {-1, kUiTextCount, 260, 100000}) {
        EXPECT_STREQ(ui_text(bad), "");
        EXPECT_FALSE(HasUiText(bad));
    }
    // Language 2 and language -1 both give "" even for a filled id.
    EXPECT_STREQ(ui_text(0, 2), "");
    EXPECT_STREQ(ui_text(0, -1), "");
}

// Only en_US, with or without a codeset or modifier, maps to language 1. Other English regions, a
// bare "en", "en_USA", C, POSIX and "" all map to 0.
TEST(UiText, LanguageFromLocale) {
    struct Case {
        const char* locale;
        int language;
    };
    const Case cases[] = {{"en_US", 1},      {"en_US.UTF-8", 1}, {"en_US.ISO-8859-1", 1},
                          {"en_US@euro", 1}, {"en_GB.UTF-8", 0}, {"ja_JP.UTF-8", 0},
                          {"C", 0},          {"POSIX", 0},       {"", 0},
                          {"en_USA", 0},     {"en", 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(UiLanguageForLocale(c.locale), c.language) << c.locale;
    }
    // A UiTexts built for language 1 is called with an id and returns the same text as ui_text.
    EXPECT_EQ(UiTexts(1)(101), std::string("動画ファイルがありません。"));
}

TEST(UiText, UserLocaleFollowsTheCLibraryOrder) {
    ::setenv("LANG", "ja_JP.UTF-8", 1);
    ::setenv("LC_MESSAGES", "en_US.UTF-8", 1);
    ::setenv("LC_ALL", "", 1);
    // An empty LC_ALL counts as unset, so LC_MESSAGES wins over LANG.
    EXPECT_EQ(UserMessagesLocale(), "en_US.UTF-8");
    EXPECT_EQ(UiTexts::FromEnvironment().language(), 1);
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    // A non-empty LC_ALL overrides the others.
    EXPECT_EQ(UserMessagesLocale(), "de_DE.UTF-8");
    // A German locale falls to language 0.
    EXPECT_EQ(UiTexts::FromEnvironment().language(), 0);
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    EXPECT_EQ(UserMessagesLocale(), "ja_JP.UTF-8");
    ::unsetenv("LANG");
    // With none of the three set, the locale is "".
    EXPECT_EQ(UserMessagesLocale(), "");
}

} // namespace
