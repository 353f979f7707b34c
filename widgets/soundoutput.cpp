/*
 * Plays 16-bit stereo samples, one sound at a time, on a worker thread that lives as long as the
 * object. play() leaves a job in m_pending; run() takes it, puts silence in front and passes it to
 * the platform's playSamples(), which asks between pieces whether m_generation has moved on.
 * play(), stop() and the destructor raise that number under m_mutex, which ends the current sound.
 * A job's callback runs once and without the lock: on the caller's thread if play() or stop()
 * dropped the job, otherwise on the worker.
 */
#include "widgets/soundoutput.h"

#include <algorithm>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h, whose types it uses.
#include <mmsystem.h>
#else
#include <pulse/error.h>
#include <pulse/simple.h>
#endif

namespace kelvara {

namespace {
// The sound is handed on in pieces this long, and a stop waits at most about one of them.
constexpr int ChunkMilliseconds = 20;
// Five pieces of 20 ms make 100 ms of silence: at 44100 Hz, 5 * 44100 * 2 * 20 / 1000 = 8820
// values, both channels counted.
constexpr std::size_t LeadChunks = 5;
} // namespace

// The thread starts within the initialiser list, so the members run() uses must be declared before
// m_thread.
SoundOutput::SoundOutput(int sampleRate)
    : m_sampleRate(sampleRate)
    , m_thread([this] { run(); })
{
}

// m_quit ends the loop and the new generation cuts short the current sound. The join also waits
// for the worker's last callbacks, so the object must not be destroyed from one of those: the
// thread would join itself.
SoundOutput::~SoundOutput()
{
    {
        const std::lock_guard lock(m_mutex);
        m_quit = true;
        ++m_generation;
    }
    m_wake.notify_all();
    m_thread.join();
}

void SoundOutput::play(std::vector<std::int16_t> samples, Finished finished)
{
    std::vector<Job> dropped;
    {
        const std::lock_guard lock(m_mutex);
        // Raised under the same lock as the push, so a job is not cancelled by its own play(): if
        // the current sound took generation 4, it sees 5 and stops, while the new job is taken
        // with 5.
        ++m_generation;
        dropped.swap(m_pending);
        m_pending.push_back({std::move(samples), std::move(finished)});
    }
    m_wake.notify_all();
    // Called after the lock is released, since a callback may call play() or stop(), which take
    // m_mutex.
    for (Job &job : dropped)
        if (job.finished)
            job.finished(Result::Stopped);
}

// Does not wait for the current sound: its callback comes later, from the worker.
void SoundOutput::stop()
{
    std::vector<Job> dropped;
    {
        const std::lock_guard lock(m_mutex);
        ++m_generation;
        dropped.swap(m_pending);
    }
    m_wake.notify_all();
    for (Job &job : dropped)
        if (job.finished)
            job.finished(Result::Stopped);
}

void SoundOutput::run()
{
    for (;;) {
        Job job;
        std::uint64_t generation;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_quit || !m_pending.empty(); });
            // Checked before a job is taken; one still pending is reported as Stopped after the
            // loop.
            if (m_quit)
                break;
            job = std::move(m_pending.front());
            m_pending.clear();
            // Read under the lock that took the job, so a later play() or stop() is sure to differ
            // from it.
            generation = m_generation;
        }
        // A new stream loses about its first piece while the sound service starts it (measured with
        // PulseAudio's null sink, and under Wine): silence goes first.
        const std::size_t lead = LeadChunks * std::size_t(m_sampleRate) * 2 * ChunkMilliseconds / 1000;
        job.samples.insert(job.samples.begin(), lead, 0);
        const Result result = playSamples(job.samples, [this, generation] {
            const std::lock_guard lock(m_mutex);
            return m_generation != generation;
        });
        if (job.finished)
            job.finished(result);
    }
    std::vector<Job> dropped;
    {
        const std::lock_guard lock(m_mutex);
        dropped.swap(m_pending);
    }
    for (Job &job : dropped)
        if (job.finished)
            job.finished(Result::Stopped);
}

#ifdef _WIN32

SoundOutput::Result SoundOutput::playSamples(const std::vector<std::int16_t> &samples,
                                             const std::function<bool()> &cancelled)
{
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = DWORD(m_sampleRate);
    format.wBitsPerSample = 16;
    format.nBlockAlign = 4;
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    // An auto-reset event, which the device signals on opening as well as after each piece.
    // Signals can merge, so the loop below goes by the headers' flags and uses the event only to
    // wake up.
    HANDLE done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!done)
        return Result::NoDevice;
    HWAVEOUT device = nullptr;
    if (waveOutOpen(&device, WAVE_MAPPER, &format, DWORD_PTR(done), 0, CALLBACK_EVENT) != MMSYSERR_NOERROR) {
        CloseHandle(done);
        return Result::NoDevice;
    }
    // A few pieces queued at a time: enough that the device never runs dry, few enough that a stop
    // is heard at once.
    constexpr int Queued = 8;
    // At 44100 Hz this is 1764 values, or 882 for each channel.
    const std::size_t chunk = std::size_t(m_sampleRate) * 2 * ChunkMilliseconds / 1000;
    WAVEHDR headers[Queued] = {};
    std::size_t next = 0;
    bool stopped = false;
    for (;;) {
        if (cancelled()) {
            stopped = true;
            break;
        }
        bool busy = false;
        for (WAVEHDR &header : headers) {
            // WHDR_PREPARED marks a slot in use. Once its piece is done, the slot is cleared and
            // takes the next one in the same pass; the loop ends when no slot is in use and no
            // samples are left.
            if (header.dwFlags & WHDR_PREPARED) {
                if (!(header.dwFlags & WHDR_DONE)) {
                    busy = true;
                    continue;
                }
                waveOutUnprepareHeader(device, &header, sizeof header);
                header = WAVEHDR{};
            }
            if (next < samples.size()) {
                const std::size_t count = std::min(chunk, samples.size() - next);
                // The device reads straight from the vector, which must stay unchanged until the
                // piece is done.
                header.lpData = reinterpret_cast<LPSTR>(const_cast<std::int16_t *>(samples.data() + next));
                header.dwBufferLength = DWORD(count * sizeof(std::int16_t));
                next += count;
                waveOutPrepareHeader(device, &header, sizeof header);
                waveOutWrite(device, &header, sizeof header);
                busy = true;
            }
        }
        if (!busy)
            break;
        // The timeout makes sure cancelled() is asked again after 20 ms even without a signal.
        WaitForSingleObject(done, ChunkMilliseconds);
    }
    // The reset hands back the queued pieces; headers still in the queue could not be unprepared,
    // nor the device closed.
    if (stopped)
        waveOutReset(device);
    for (WAVEHDR &header : headers)
        if (header.dwFlags & WHDR_PREPARED)
            waveOutUnprepareHeader(device, &header, sizeof header);
    waveOutClose(device);
    CloseHandle(done);
    return stopped ? Result::Stopped : Result::Played;
}

#else

SoundOutput::Result SoundOutput::playSamples(const std::vector<std::int16_t> &samples,
                                             const std::function<bool()> &cancelled)
{
    const pa_sample_spec format{PA_SAMPLE_S16LE, std::uint32_t(m_sampleRate), 2};
    // Four bytes a frame, rounded down: 176 at 44100 Hz, which makes the target buffer 176 * 8 *
    // 20 = 28160 bytes, about 160 ms.
    const std::uint32_t bytesPerMs = std::uint32_t(m_sampleRate) * 4 / 1000;
    // A short target buffer, so a write waits for the sound rather than running seconds ahead of it,
    // and a stop is heard at once.
    pa_buffer_attr buffer{};
    // The value -1 leaves a field to the server's default.
    buffer.maxlength = std::uint32_t(-1);
    buffer.tlength = bytesPerMs * 8 * ChunkMilliseconds;
    buffer.prebuf = std::uint32_t(-1);
    buffer.minreq = std::uint32_t(-1);
    buffer.fragsize = std::uint32_t(-1);
    int error = 0;
    pa_simple *stream = pa_simple_new(nullptr, "Kelvara", PA_STREAM_PLAYBACK, nullptr, "Chart", &format, nullptr,
                                      &buffer, &error);
    if (!stream)
        return Result::NoDevice;
    const std::size_t chunk = std::size_t(bytesPerMs) * ChunkMilliseconds / sizeof(std::int16_t);
    bool stopped = false;
    for (std::size_t next = 0; next < samples.size(); next += chunk) {
        if (cancelled()) {
            stopped = true;
            break;
        }
        const std::size_t count = std::min(chunk, samples.size() - next);
        // Blocks until the buffer has room, which paces the loop and so the calls to cancelled().
        if (pa_simple_write(stream, samples.data() + next, count * sizeof(std::int16_t), &error) < 0) {
            pa_simple_free(stream);
            return Result::NoDevice;
        }
    }
    // A flush throws away what is still buffered; a drain waits until it has been played, so that
    // Played is not reported early.
    if (stopped)
        pa_simple_flush(stream, &error);
    else
        pa_simple_drain(stream, &error);
    pa_simple_free(stream);
    return stopped ? Result::Stopped : Result::Played;
}

#endif

} // namespace kelvara
