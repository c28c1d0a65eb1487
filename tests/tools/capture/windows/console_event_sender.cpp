// Delivers Ctrl-C or Ctrl-Break to a running console program, as its console does when the user
// types it, for the tests of a capture ended so:
//
//   console_event_sender.exe PROGRAM.exe ctrl-c|ctrl-break
//
// PROGRAM.exe is the one running process of that name. Ctrl-C goes through the program's own
// console, which this program attaches to. Ctrl-Break is delivered as Windows' console delivers
// every control event: a thread started in the program at the system's CtrlRoutine, which calls
// the program's handlers; Wine's console does not pass Ctrl-Break on (GenerateConsoleCtrlEvent
// fails for it), and a Ctrl-C typed on a terminal reaches a Wine program as a Unix SIGINT, which
// may land on a thread of a host library that Wine cannot take it on. Exits 0 once the event has
// been delivered, 1 with the reason on standard error when it could not be.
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

int send_ctrl_break(DWORD id) {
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
                        PROCESS_VM_READ | PROCESS_VM_WRITE,
                    FALSE, id);
    if (process == nullptr) {
        return fail("could not open the program");
    }
    const auto* start = there + (routine - reinterpret_cast<const BYTE*>(here));
    // CtrlRoutine takes the event as its argument, as a thread's start takes its parameter.
    const HANDLE thread = CreateRemoteThread(
        process, nullptr, 0,
        reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<std::uintptr_t>(start)),
        reinterpret_cast<void*>(static_cast<std::uintptr_t>(CTRL_BREAK_EVENT)), 0, nullptr);
    CloseHandle(process);
    if (thread == nullptr) {
        return fail("could not start the event's thread in the program");
    }
    // Bounded, as a program whose handler never returns would otherwise hold this one too.
    const DWORD waited = WaitForSingleObject(thread, 30'000);
    CloseHandle(thread);
    return waited == WAIT_OBJECT_0 ? 0 : fail("the program's handlers did not return");
}

}  // namespace

int wmain(int count, wchar_t** arguments) {
    const bool ctrl_c = count == 3 && std::wcscmp(arguments[2], L"ctrl-c") == 0;
    const bool ctrl_break = count == 3 && std::wcscmp(arguments[2], L"ctrl-break") == 0;
    if (!ctrl_c && !ctrl_break) {
        std::fprintf(stderr, "usage: console_event_sender.exe PROGRAM.exe ctrl-c|ctrl-break\n");
        return 2;
    }
    const DWORD id = only_process_named(arguments[1]);
    if (id == 0) {
        return fail("not exactly one process of that name runs");
    }
    return ctrl_c ? send_ctrl_c(id) : send_ctrl_break(id);
}
