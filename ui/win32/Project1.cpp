// The program entry on Windows: one window, its message loop, and nothing read from outside.

#include "Application.h"
#include "measurement/RunTimeLib.h"
#include "uFormMain.h"

#include <commctrl.h>

#include <cstdint>

namespace {

// The four tests evaluate in x87 extended precision, which the runtime's default control word
// (0x037F: 64-bit precision, to nearest, exceptions masked) gives every thread it starts. A
// thread made with plain CreateThread, or a library that changed the word, leaves 53-bit
// precision and wrong answers: the word is checked here, on the thread that runs the tests,
// and put back to the default if anything changed it.
void EnsureExtendedPrecision()
{
    constexpr std::uint16_t kDefault = 0x037F;
    std::uint16_t word = 0;
    asm volatile("fnstcw %0" : "=m"(word));
    if (word != kDefault)
        asm volatile("fldcw %0" : : "m"(kDefault));
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand)
{
    EnsureExtendedPrecision();
    measurement::Random random; // seeded once from the clock

    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                        ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);

    TFormMain FormMain([&random](std::int32_t bound) { return random.Below(bound); });
    if (!FormMain.Create(instance))
        return 1;
    FormMain.Show(showCommand);
    return TApplication::Run();
}
