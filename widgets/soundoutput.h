#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kelvara {

// Plays 16-bit stereo PCM through the platform's own sound service, on a thread of its own, so the
// window never waits on the sound: on Linux the desktop's sound server through PulseAudio's simple
// API (PipeWire serves it too), on Windows the system's wave output (winmm). A new sound or stop()
// ends the one playing within about a fifth of a second.
class SoundOutput
{
public:
    enum class Result
    {
        Played,
        Stopped,
        NoDevice
    };
    // Called on the sound's thread, once for each play(), when the sound has ended.
    using Finished = std::function<void(Result)>;

    explicit SoundOutput(int sampleRate);
    ~SoundOutput(); // stops what plays and waits for the thread

    SoundOutput(const SoundOutput &) = delete;
    SoundOutput &operator=(const SoundOutput &) = delete;

    void play(std::vector<std::int16_t> samples, Finished finished);
    void stop();

private:
    struct Job
    {
        std::vector<std::int16_t> samples;
        Finished finished;
    };
    void run();
    // Plays one job; false from `cancelled` ends it early.
    Result playSamples(const std::vector<std::int16_t> &samples, const std::function<bool()> &cancelled);

    const int m_sampleRate;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<Job> m_pending;     // at most one: a new sound replaces one not yet started
    std::uint64_t m_generation = 0; // counts play() and stop(); a job ends when it moves on
    bool m_quit = false;
    std::thread m_thread;
};

} // namespace kelvara
