#pragma once
// Every allocation of the test program is counted, the plug-ins' too (the library's other forms of new call the plain
// one). The address sanitizer brings its own allocator, which a replaced operator new would not pair with: there
// nothing is counted.

namespace counted_allocation {

bool counting();
long allocationsSoFar();

} // namespace counted_allocation
