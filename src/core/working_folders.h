#pragma once

#include <functional>

// Makes sure the working folders exist, in the order "Files" (the recordings folder),
// "Grabber", "Temp", "Update", "Web" (created when missing, one Status line each), then the
// shipped "Templates" and "Profile" (an Error line when missing, not created). After each
// folder the given callback receives the folder's start-up marker. platform/program_folder.h
// tells where they are.
void check_working_folders(const std::function<void(int marker)>& marker);
