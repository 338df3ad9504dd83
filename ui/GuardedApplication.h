#pragma once
// The application object of the program and of the window tests. A handler that runs out of
// memory must not end the program with the user's unsaved certificate: std::bad_alloc is caught
// where Qt hands an event to its receiver, the handler's work is abandoned, and the user is told.
// (Handlers that can run out of memory on their own input — a workbook, a picture, a batch —
// catch it themselves and leave everything as it was; this is the net beneath them.)

#include <QApplication>

#include <functional>

class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // Called after an event handler ran out of memory; by default nothing is shown.
    std::function<void()> OutOfMemory;
};

// What the user is told when an action ran out of memory.
inline const char16_t* const OutOfMemoryMessage = u"内存不足，操作未能完成。";
