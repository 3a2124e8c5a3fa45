/*
 * Shows the window's modal dialogs. Each is created for one call and blocks in exec() until it is
 * answered, while Qt goes on handling events such as timers. The folder dialog's answer passes
 * through ChosenFolder.
 */
#include "app/TFormDialogs.h"

#include "app/TFolderChooser.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

namespace {

void CentreOnScreen(QWidget& dialog) {
    // The size must be final before the frame is centred.
    dialog.adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = dialog.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        dialog.move(frame.topLeft());
    }
}

} // namespace

void TQtFormDialogs::ShowNotStarted(QWidget* window) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"),
                    QStringLiteral("Server noch nicht gestartet."), QMessageBox::Ok, window);
    box.setDefaultButton(QMessageBox::Ok);
    // Escape and the close button count as OK.
    box.setEscapeButton(QMessageBox::Ok);
    CentreOnScreen(box);
    box.exec();
}

std::optional<QString> TQtFormDialogs::ChooseFolder(QWidget* window) {
    const std::unique_ptr<QFileDialog> chooser = CreateFolderChooser(window);
    // A cancelled dialog may still have a selection, so the result is checked first.
    if (chooser->exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return ChosenFolder(*chooser);
}

void TQtFormDialogs::ShowError(QWidget* window, const QString& message) {
    QMessageBox box(QMessageBox::Critical, QString::fromUtf8(ErrorBoxTitle), message,
                    QMessageBox::Ok, window);
    box.exec();
}
