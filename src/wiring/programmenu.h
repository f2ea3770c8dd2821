#pragma once
#include "shell/menutable.h"

class TFormMain;
class Tdbhouse;

// The program's menu and navigation panel: each item's object name, its
// caption and the window it opens. From a caption on screen, this table
// leads to the window's code.
MenuTable programMenu();

// The due-order reminder the main window runs after the login.
void installProgramReminder(TFormMain& mainForm);

// What each sign-in on the business database clears first: the lines of
// new orders whose program ended with the editor open.
void installSignInWork(Tdbhouse& data);
