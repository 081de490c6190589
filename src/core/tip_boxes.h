#pragma once

#include <functional>

// Whether windows show their light-yellow tip boxes: the operator's general setting. Its
// owner (the general settings) installs the reading once it exists; until then, and in
// windows tested on their own, the boxes are shown. GUI thread only.
bool tip_boxes_shown();
void set_tip_boxes_source(std::function<bool()> source);
