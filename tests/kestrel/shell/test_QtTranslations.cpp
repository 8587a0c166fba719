// Qt's own dialogs in the program's language: with Qt's Japanese texts
// loaded, the standard buttons and the folder picker the file tools open
// speak Japanese. The picker is kept as a screenshot for a person to see.
#include "KestrelTestApp.h"

#include "shell/QtTranslations.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kestrel;

TEST(QtTranslations, StandardButtonsAndTheFolderPickerSpeakJapanese) {
    QApplication& app = kestreltest::App();
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    ASSERT_TRUE(LoadQtTranslations(app)) << "Qt's translations (qt6-translations-l10n) missing";

    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("キャンセル"));

    // The folder picker of the file tools' folder prompt, as the user sees it.
    QFileDialog picker(nullptr, QStringLiteral("動画フォルダーを選択してください。"));
    picker.setFileMode(QFileDialog::Directory);
    picker.setOption(QFileDialog::ShowDirsOnly);
    QStringList texts;
    QTimer::singleShot(300, &picker, [&] {
        for (const QPushButton* b : picker.findChildren<QPushButton*>()) {
            if (b->isVisible()) {
                texts << b->text();
            }
        }
        kestreltest::SaveArtifact(picker.grab().toImage(), QStringLiteral("folder_picker_ja"));
        picker.reject();
    });
    picker.exec();
    EXPECT_TRUE(texts.contains(QStringLiteral("キャンセル"))) << texts.join(u'|').toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("Cancel"))) << texts.join(u'|').toStdString();
}
