// A bar's label as the screen would show it now, in the current language.
#pragma once
#include <string>

#include "lnch_state.h"

inline std::string label(const Bar &b) {
  char text[1024];
  bar_label(&b, text, sizeof text);
  return text;
}
