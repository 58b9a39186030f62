#pragma once

// For test programs whose tests crash on purpose; one source of the program
// includes this.
//
// The product's crash handler makes and sends its report from inside the
// signal handler, by design (an alarm bounds it where the crash left the heap
// locked). ThreadSanitizer's check of what a signal handler calls would end
// every such test at the handler's first allocation, so these programs turn
// that one check off; races are reported as everywhere else.
#if defined (__SANITIZE_THREAD__)
extern "C" __attribute__ ((visibility ("default"), used)) const char* __tsan_default_options()
{
    return "report_signal_unsafe=0";
}
#endif
