// The folder chooser itself, Qt's own dialog, opened without waiting for it.
#include "app/TFolderChooser.h"

#include "WindowFixture.h"

#include <QAbstractItemView>
#include <QFileDialog>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

class TFolderChooserTest : public QObject {
    Q_OBJECT

private slots:
    void instructionStandsAboveTheFolderTree();
    void confirmedFolderHasNoTrailingDelimiter();
};

void TFolderChooserTest::instructionStandsAboveTheFolderTree() {
    WindowFixture fixture;
    const std::unique_ptr<QFileDialog> chooser = CreateFolderChooser(fixture.Window.get());
    QCOMPARE(chooser->windowTitle(), QStringLiteral("Ordner auswählen"));
    QCOMPARE(chooser->fileMode(), QFileDialog::Directory);
    QVERIFY(chooser->testOption(QFileDialog::ShowDirsOnly));
    QCOMPARE(chooser->directory().absolutePath(), QStringLiteral("/"));
    chooser->show();
    QVERIFY(QTest::qWaitForWindowExposed(chooser.get()));

    const auto* instruction = chooser->findChild<QLabel*>(QStringLiteral("LblInstruction"));
    QVERIFY(instruction != nullptr);
    QCOMPARE(instruction->text(), QStringLiteral("Ordner auswählen"));
    QVERIFY(instruction->isVisible());
    QVERIFY(instruction->width() >= instruction->sizeHint().width());
    // Above the folder list and everything else of the dialog, whichever view it shows.
    const QRect shown(instruction->mapTo(chooser.get(), QPoint(0, 0)), instruction->size());
    int views = 0;
    for (const QWidget* control : chooser->findChildren<QWidget*>()) {
        if (control == instruction || !control->isVisible() ||
            control->parentWidget() != instruction->parentWidget()) {
            continue;
        }
        const QRect other(control->mapTo(chooser.get(), QPoint(0, 0)), control->size());
        QVERIFY2(other.top() > shown.bottom(), qPrintable(control->objectName()));
    }
    for (const QAbstractItemView* view : chooser->findChildren<QAbstractItemView*>()) {
        if (view->isVisible() && view->objectName().endsWith(QStringLiteral("View"))) {
            ++views;
            QVERIFY(view->mapTo(chooser.get(), QPoint(0, 0)).y() > shown.bottom());
        }
    }
    QVERIFY(views > 0);
    chooser->reject();
    QVERIFY(!chooser->isVisible());
}

void TFolderChooserTest::confirmedFolderHasNoTrailingDelimiter() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    WindowFixture fixture;
    for (const QString& chosen : {folder.path(), QStringLiteral("/")}) {
        const std::unique_ptr<QFileDialog> chooser = CreateFolderChooser(fixture.Window.get());
        chooser->show();
        QVERIFY(QTest::qWaitForWindowExposed(chooser.get()));
        // Opened, as a person would, and confirmed with nothing typed in.
        chooser->setDirectory(chosen);
        static_cast<QDialog*>(chooser.get())->accept(); // as "Auswählen" does
        QCOMPARE(ChosenFolder(*chooser).value_or(QStringLiteral("(none)")), chosen);
    }
}

QTEST_MAIN(TFolderChooserTest)
#include "TFolderChooserTest.moc"
