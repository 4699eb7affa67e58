// LeakSanitizer's tracer cannot stop Mesa's driver threads when the process
// ends (it crashes), and the driver's own allocations are not ours to check:
// leak checking is off in this executable. AddressSanitizer's other checks
// stay on.
extern "C" int __lsan_is_turned_off() { return 1; }
