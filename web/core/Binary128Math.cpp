// placeholder
#include <cfloat>
extern "C" long double gapscore_binary128_function(int, long double x) { return x; }
