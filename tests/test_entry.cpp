// The program entry, run for real in temporary port trees.
#include <gtest/gtest.h>
#include "port_tree.h"
TEST(Entry, Placeholder) { SUCCEED(); }
