#pragma once
class Program;

// Connects every subsystem's handlers to MainWindow's controls and menus.
void WireSubsystems(Program& program);
