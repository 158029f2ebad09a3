// The error box that ends a program which failed to start.
#pragma once

#include <string>

// Writes Text to standard error and shows it in a modal box titled "Application Error"
// (when a display is available); returns when the user has closed the box.
void ShowErrorBox(const std::string &Text);
