// A replaced global operator new that can be told to fail one allocation.
#pragma once

namespace alloc_failure {
// The n-th allocation from now (1 = the next) throws std::bad_alloc; 0 arms nothing.
void FailAt(int n);
// Disarms; true when the armed allocation was reached and failed.
bool Disarm();
}  // namespace alloc_failure
