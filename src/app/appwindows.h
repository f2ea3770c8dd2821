#pragma once
class TFormmain;

// Gives the main window the windows its menu items open.
void registerAppWindows(TFormmain& mainForm);
