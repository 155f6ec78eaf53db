// The single-step reference runner (reference_test.cpp), for tests that run
// families of their own through it.
#pragma once

#include <string>

bool zevo_reference_available();
// Failing cases of one family file ("MOVE.b"), -1 when none of it is built.
int zevo_reference_family(const std::string& family);
// The cases of one family file as JSON text; empty when it is absent.
std::string zevo_reference_text(const std::string& family);
