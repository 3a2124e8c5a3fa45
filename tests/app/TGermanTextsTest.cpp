// Qt's own dialogs and menus speak German, whatever the locale.
#include "WindowFixture.h"
#include "app/TFormDialogs.h"
#include "app/TQtTranslation.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {

// The captions and tool tips that a person can read in `dialog`.
QStringList VisibleTexts(QWidget* dialog) {
    QStringList texts;
    // findChildren() searches the whole tree below the dialog, not just its direct children.
    for (QWidget* child : dialog->findChildren<QWidget*>()) {
        // Leaves out widgets that are hidden inside the dialog, since a person cannot read their
        // texts.
        if (!child->isVisibleTo(dialog)) {
            continue;
        }
        if (auto* label = qobject_cast<QLabel*>(child)) {
            texts << label->text();
        }
        if (auto* button = qobject_cast<QAbstractButton*>(child)) {
            texts << button->text();
        }
        texts << child->toolTip();
    }
    // Widgets without a tool tip or caption add empty strings, which would only clutter the
    // failure message.
    texts.removeAll(QString());
    return texts;
}

// Qt's English texts of the folder chooser and the edit menu.
const QStringList EnglishTexts = {QStringLiteral("Look in:"),
                                  QStringLiteral("Directory:"),
                                  QStringLiteral("&Choose"),
                                  QStringLiteral("Choose"),
                                  QStringLiteral("Cancel"),
                                  QStringLiteral("&Cancel"),
                                  QStringLiteral("Back"),
                                  QStringLiteral("Forward"),
                                  QStringLiteral("Parent Directory"),
                                  QStringLiteral("Create New Folder"),
                                  QStringLiteral("List View"),
                                  QStringLiteral("Detail View"),
                                  QStringLiteral("Files of type:"),
                                  QStringLiteral("&Undo"),
                                  QStringLiteral("&Redo"),
                                  QStringLiteral("Cu&t"),
                                  QStringLiteral("&Copy"),
                                  QStringLiteral("&Paste"),
                                  QStringLiteral("Delete"),
                                  QStringLiteral("Select All")};

// Returns the texts that are still English, in full, so that a failing comparison names them. Menu
// texts carry their shortcut after a tab, so only the part before it is compared: "&Undo\tCtrl+Z"
// is looked up as "&Undo". The "&" is kept, which is why the list holds some words with and
// without it.
QStringList EnglishAmong(const QStringList& texts) {
    QStringList english;
    for (const QString& text : texts) {
        if (EnglishTexts.contains(text.section(QLatin1Char('\t'), 0, 0))) {
            english << text;
        }
    }
    return english;
}

} // namespace

// Both cases look for certain German texts as well as for the absence of English ones, because an
// empty list of texts would pass the second check alone.
class TGermanTextsTest : public QObject {
    Q_OBJECT

private slots:
    void folderChooserSpeaksGerman();
    void contextMenuOfAnEditSpeaksGerman();
};

// ChooseFolder() returns only when its dialog has closed, so a timer started beforehand reads and
// closes the dialog from within the dialog's own event loop.
void TGermanTextsTest::folderChooserSpeaksGerman() {
    WindowFixture fixture;
    TQtFormDialogs dialogs;
    QStringList texts;
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, [&] {
        if (QWidget* dialog = QApplication::activeModalWidget(); dialog && dialog->isVisible()) {
            // Stopped first, so that no later timeout reads the dialog again while it closes.
            poll.stop();
            // The texts are copied out while the dialog still exists, and checked after the call
            // has returned.
            texts = VisibleTexts(dialog);
            dialog->close();
        }
    });
    poll.start();
    // Closing the dialog without a choice must give no folder.
    QCOMPARE(dialogs.ChooseFolder(fixture.Window.get()), std::nullopt);

    for (const char* german : {"&Auswählen", "Abbrechen", "Suchen in:", "Verzeichnis:"}) {
        // The "&" before a letter marks its keyboard shortcut and is part of the caption.
        // fromUtf8() keeps the umlaut intact.
        QVERIFY2(texts.contains(QString::fromUtf8(german)), qPrintable(texts.join(" | ")));
    }
    QCOMPARE(EnglishAmong(texts), QStringList());
}

void TGermanTextsTest::contextMenuOfAnEditSpeaksGerman() {
    WindowFixture fixture;
    // createStandardContextMenu() hands the menu over to the caller, so the unique_ptr deletes it.
    // The menu is never shown, as its actions can be read without that.
    const std::unique_ptr<QMenu> menu(fixture.Edit("EdPortNr")->createStandardContextMenu());
    QStringList texts;
    for (const QAction* action : menu->actions()) {
        texts << action->text();
    }
    // The name of the key is translated too: "Strg" instead of "Ctrl".
    QVERIFY2(texts.contains(QStringLiteral("Alles auswählen\tStrg+A")),
             qPrintable(texts.join(" | ")));
    QVERIFY2(texts.contains(QStringLiteral("Einf&ügen\tStrg+V")), qPrintable(texts.join(" | ")));
    QCOMPARE(EnglishAmong(texts), QStringList());
}

// Takes the place of QTEST_MAIN, because the translation has to be loaded into the application
// before the first window or menu is made.
int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    if (!LoadQtGermanTranslation(application)) {
        qCritical("qtbase_de.qm is not installed (Debian package qt6-translations-l10n)");
        // Without the translation the run ends as failed here, with a message that names the
        // cause, instead of failing later on English texts.
        return 1;
    }
    TGermanTextsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "TGermanTextsTest.moc"
