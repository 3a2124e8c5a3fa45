#include "app/TFormMain.h"

#include <QApplication>
#include <clocale>

int main(int, char* argv[]) {
    // The program takes no command line; Qt is given the program name alone.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication application(qtArgc, qtArgv);
    // The regional settings are the user's; Qt has set the C locale from the environment.
    std::setlocale(LC_ALL, "");
    QApplication::setApplicationDisplayName(QStringLiteral("Quorvane"));
    TFormMain FormMain;
    FormMain.show();
    return QApplication::exec();
}
