#pragma once

#include <functional>

// Makes sure the working folders of the program folder exist, in the order "Files",
// "Grabber", "Temp", "Update", "Web" (created when missing, one Status line each),
// "Templates" and "Profile" (an Error line when missing, not created). After each folder
// the given callback receives the folder's start-up marker.
void check_working_folders(const std::function<void(int marker)>& marker);
