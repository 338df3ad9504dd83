/*
 * Wraps each event delivery in a catch for std::bad_alloc, reports it through OutOfMemory, and
 * answers the event as not handled.
 */
#include "ui/GuardedApplication.h"

#include <new>

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::bad_alloc&) {
        if (OutOfMemory) OutOfMemory();
        return false;
    }
}
