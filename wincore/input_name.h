// Display texts of input codes, as the control menu and the quick help show them.
#pragma once

// The text of a key, mouse or gamepad code (translated); kept in the next of ten rotating buffers, so
// up to ten results may be held at once.
const char* getInputName(int code);
