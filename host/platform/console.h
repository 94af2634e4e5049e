#pragma once

namespace palvero::host {

/// The system calls behind the console preparation of the program entry.
class ConsolePlatform {
public:
    virtual ~ConsolePlatform() = default;

    /// True when the process writes to the console of the process that started it.
    virtual bool attachParentConsole() = 0;
    virtual bool isDebuggerPresent() = 0;
    /// Gives the process a console of its own; false when that is not possible.
    virtual bool allocateConsole() = 0;
    /// Reopens descriptor 1 (or 2) on the new console's output device.
    virtual bool reopenOnConsole(int descriptor) = 0;
    /// Duplicates the standard output's descriptor onto `descriptor`.
    virtual void duplicateStandardOutputOnto(int descriptor) = 0;
    /// Brings the runtime's standard streams (and the engines' own) in step with the files.
    virtual void resynchroniseStreams() = 0;
};

/// A process started from a console writes to it; otherwise only a debugged process gets a
/// console of its own.
void prepareProcessConsole(ConsolePlatform &platform);
void OpenDebugConsole(ConsolePlatform &platform);

/// This platform's console: a process keeps the terminal it was started from.
class LinuxConsolePlatform final : public ConsolePlatform {
public:
    bool attachParentConsole() override;
    bool isDebuggerPresent() override;
    bool allocateConsole() override;
    bool reopenOnConsole(int descriptor) override;
    void duplicateStandardOutputOnto(int descriptor) override;
    void resynchroniseStreams() override;
};

} // namespace palvero::host
