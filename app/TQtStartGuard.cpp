/*
 * Swaps Qt's message handler for one that queues messages, and on release puts the earlier handler
 * back and sends the queue through it in order. The state is kept at file level because Qt takes
 * the handler as a plain function that carries no object. HeldLock guards the flag, the failure
 * text and the queue, as messages may come from several threads.
 */
#include "app/TQtStartGuard.h"

#include <QMessageLogContext>
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

namespace {

struct THeldMessage {
    QtMsgType Type;
    // The context's texts are Qt's string literals, which live as long as the program.
    const char* File;
    int Line;
    const char* Function;
    const char* Category;
    QString Text;
};

std::mutex HeldLock;
bool Holding = false;
std::string Failure;
std::vector<THeldMessage> Held;
QtMessageHandler Previous = nullptr;

void HoldBack(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        // Qt aborts once this returns; the program ends here instead, without running anything
        // of the half-made application object's teardown.
        std::string failure;
        {
            const std::lock_guard lock(HeldLock);
            failure = Failure;
        }
        std::fputs(failure.c_str(), stderr);
        // _Exit need not write out buffered streams, so the text is flushed first.
        std::fflush(stderr);
        std::_Exit(2);
    }
    const std::lock_guard lock(HeldLock);
    Held.push_back(
        THeldMessage{type, context.file, context.line, context.function, context.category, text});
}

} // namespace

TQtStartGuard::TQtStartGuard(std::string failure) {
    {
        // Set before the handler is installed, so that a fatal message right afterwards already
        // finds its text.
        const std::lock_guard lock(HeldLock);
        Failure = std::move(failure);
        Holding = true;
    }
    Previous = qInstallMessageHandler(HoldBack);
}

TQtStartGuard::~TQtStartGuard() {
    Release();
}

void TQtStartGuard::Release() {
    std::vector<THeldMessage> held;
    {
        const std::lock_guard lock(HeldLock);
        // After an explicit Release the destructor ends here and neither changes the handler nor
        // repeats a message.
        if (!Holding) {
            return;
        }
        Holding = false;
        held = std::exchange(Held, {});
    }
    // Must come before the loop: qt_message_output calls the installed handler, and HoldBack would
    // only queue the messages again.
    qInstallMessageHandler(Previous);
    for (const THeldMessage& message : held) {
        const QMessageLogContext context(message.File, message.Line, message.Function,
                                         message.Category);
        qt_message_output(message.Type, context, message.Text);
    }
}
