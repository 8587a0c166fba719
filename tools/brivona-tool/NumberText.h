// Numbers from a file for a line of text output: a damaged record can hold
// any value, and "%f" of 1e306 is a line of 300 digits.
#pragma once

#include <string>

// `value` as "%*.*f" (width, places) while it has at most kMaxFixedDigits
// digits before the point; beyond that (and for inf and nan) in exponent form
// with the same significant places, so that the text stays short.
std::string FixedText(double value, int width, int places);
