// Delivers Ctrl-C, Ctrl-Break or the console's close to a running console program, as its console
// does when the user types Ctrl-C or Ctrl-Break or closes the console's window, for the tests of a
// capture ended so:
//
//   console_event_sender.exe PROGRAM.exe ctrl-c|ctrl-break|close
//
// PROGRAM.exe is the one running process of that name. Ctrl-C goes through the program's own
// console, which this program attaches to. Ctrl-Break and the close are delivered as Windows'
// console delivers every control event: a thread started in the program at the system's
// CtrlRoutine, which calls the program's handlers; Wine's console does not pass Ctrl-Break on
// (GenerateConsoleCtrlEvent fails for it), and a Ctrl-C typed on a terminal reaches a Wine program
// as a Unix SIGINT, which may land on a thread of a host library that Wine cannot take it on.
// Windows ends a program once its handlers have returned from the close, with
// STATUS_CONTROL_C_EXIT, whatever they returned; Wine's CtrlRoutine just returns, so this program
// ends it so itself. Windows also ends a program whose handlers hold the close for more than about
// five seconds; that limit is not kept here, as a loaded machine may take longer to clear up. Exits
// 0 once the event has been delivered (for the close: once the program has ended, whose exit
// status it writes on standard output), 1 with the reason on standard error when it could not be.
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <string>

#include "platform/windows_headers.hpp"  // before <tlhelp32.h>, which uses its types

#include <tlhelp32.h>

namespace {

int fail(const std::string& reason) {
    std::fprintf(stderr, "console_event_sender: %s (error %lu)\n", reason.c_str(),
                 static_cast<unsigned long>(GetLastError()));
    return 1;
}

// The id of the one running process named `name`; 0 if there is none or more than one.
DWORD only_process_named(const wchar_t* name) {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return 0;
    }
    DWORD found = 0;
    int count = 0;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more != 0;
         more = Process32NextW(snapshot, &entry)) {
        if (_wcsicmp(entry.szExeFile, name) == 0) {
            found = entry.th32ProcessID;
            ++count;
        }
    }
    CloseHandle(snapshot);
    return count == 1 ? found : 0;
}

// Where kernelbase.dll is loaded in process `id`, or nothing.
BYTE* kernelbase_in(DWORD id) {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, id);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    BYTE* base = nullptr;
    MODULEENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Module32FirstW(snapshot, &entry); more != 0 && base == nullptr;
         more = Module32NextW(snapshot, &entry)) {
        if (_wcsicmp(entry.szModule, L"kernelbase.dll") == 0) {
            base = entry.modBaseAddr;
        }
    }
    CloseHandle(snapshot);
    return base;
}

int send_ctrl_c(DWORD id) {
    FreeConsole();  // this program's own console, if it was given one
    if (AttachConsole(id) == 0) {
        return fail("could not attach to the program's console");
    }
    // The program's process group: a program started from a terminal leads its own.
    if (GenerateConsoleCtrlEvent(CTRL_C_EVENT, id) == 0) {
        return fail("the console did not take Ctrl-C");
    }
    return 0;
}

// The status Windows ends a program with once its handlers have returned from the close.
constexpr UINT STATUS_CONTROL_C_EXIT_CODE = 0xC000013A;

// `event` delivered on a thread of its own in the program, as the console delivers it; for the
// close, the program is then ended as Windows ends it.
int send_on_event_thread(DWORD id, DWORD event) {
    // The same DLL at its own place there: CtrlRoutine at the same offset from its start.
    const HMODULE here = GetModuleHandleW(L"kernelbase.dll");
    const auto* routine =
        here == nullptr ? nullptr : reinterpret_cast<BYTE*>(GetProcAddress(here, "CtrlRoutine"));
    BYTE* const there = kernelbase_in(id);
    if (routine == nullptr || there == nullptr) {
        return fail("could not find CtrlRoutine in the program");
    }
    const HANDLE process =
        OpenProcess(PROCESS_CREATE_THREAD | PROCESS_QUERY_INFORMATION | PROCESS_VM_OPERATION |
                        PROCESS_VM_READ | PROCESS_VM_WRITE | PROCESS_TERMINATE | SYNCHRONIZE,
                    FALSE, id);
    if (process == nullptr) {
        return fail("could not open the program");
    }
    const auto* start = there + (routine - reinterpret_cast<const BYTE*>(here));
    // CtrlRoutine takes the event as its argument, as a thread's start takes its parameter.
    const HANDLE thread = CreateRemoteThread(
        process, nullptr, 0,
        reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<std::uintptr_t>(start)),
        reinterpret_cast<void*>(static_cast<std::uintptr_t>(event)), 0, nullptr);
    if (thread == nullptr) {
        CloseHandle(process);
        return fail("could not start the event's thread in the program");
    }
    // Bounded, as a program whose handler never returns would otherwise hold this one too. The
    // thread ends also when the program ends while a handler still holds the event.
    const DWORD waited = WaitForSingleObject(thread, 30'000);
    CloseHandle(thread);
    if (waited != WAIT_OBJECT_0) {
        CloseHandle(process);
        return fail("the program's handlers did not return");
    }
    if (event != CTRL_CLOSE_EVENT) {
        CloseHandle(process);
        return 0;
    }
    // Fails harmlessly for a program that has ended by itself first.
    TerminateProcess(process, STATUS_CONTROL_C_EXIT_CODE);
    DWORD status = 0;
    const bool ended = WaitForSingleObject(process, 30'000) == WAIT_OBJECT_0 &&
                       GetExitCodeProcess(process, &status) != 0;
    CloseHandle(process);
    if (!ended) {
        return fail("the program did not end after its close");
    }
    // As a Windows parent sees it: under Wine, the Unix status of a program ended by another
    // process is not its own.
    std::printf("the program ended with status 0x%08lX\n", static_cast<unsigned long>(status));
    return 0;
}

}  // namespace

int wmain(int count, wchar_t** arguments) {
    const wchar_t* const sent = count == 3 ? arguments[2] : L"";
    const bool ctrl_c = std::wcscmp(sent, L"ctrl-c") == 0;
    const bool ctrl_break = std::wcscmp(sent, L"ctrl-break") == 0;
    const bool close = std::wcscmp(sent, L"close") == 0;
    if (!ctrl_c && !ctrl_break && !close) {
        std::fprintf(stderr,
                     "usage: console_event_sender.exe PROGRAM.exe ctrl-c|ctrl-break|close\n");
        return 2;
    }
    const DWORD id = only_process_named(arguments[1]);
    if (id == 0) {
        return fail("not exactly one process of that name runs");
    }
    if (ctrl_c) {
        return send_ctrl_c(id);
    }
    return send_on_event_thread(id, ctrl_break ? CTRL_BREAK_EVENT : CTRL_CLOSE_EVENT);
}
