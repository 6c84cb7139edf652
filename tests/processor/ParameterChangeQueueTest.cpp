#include "processor/ParameterChangeQueue.h"
#include "processor/HostedParameters.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

using processortests::addGesture;
using processortests::HostCall;

namespace
{
    struct Post
    {
        int index;
        float value;
    };

    struct QueueCase
    {
        const char* name;
        std::vector<Post> posts;
        int numAccepted;                // posts that entered the ring
        std::vector<Post> sent;         // gestures the host sees, in order
    };

    std::vector<Post> repeated (int index, int count, float (*valueOf) (int))
    {
        std::vector<Post> posts;

        for (int i = 1; i <= count; ++i)
            posts.push_back ({ index, valueOf (i) });

        return posts;
    }

    float hundredths (int i) { return (float) i / 100.0f; }

    std::vector<QueueCase> queueCases()
    {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();

        // 100 posts of one parameter: 63 go through the ring, the rest only update the latest
        // value, which the drain then sends once more.
        auto hundredSent = repeated (3, 63, hundredths);
        hundredSent.push_back ({ 3, 1.0f });

        // A full ring from p0, then p2 and p1 overflow: their latest values follow in index order;
        // p0 already holds its latest value and gets no corrective gesture.
        auto fullThenOthers = repeated (0, 63, hundredths);
        fullThenOthers.push_back ({ 2, 0.9f });
        fullThenOthers.push_back ({ 1, 0.4f });
        fullThenOthers.push_back ({ 1, 0.45f });
        auto fullThenOthersSent = repeated (0, 63, hundredths);
        fullThenOthersSent.push_back ({ 1, 0.45f });
        fullThenOthersSent.push_back ({ 2, 0.9f });

        // An overflowing value that the parameter already holds sends nothing more.
        auto overflowSameValue = repeated (5, 63, hundredths);
        overflowSameValue.push_back ({ 5, 0.63f });

        return {
            { "one change", { { 0, 0.25f } }, 1, { { 0, 0.25f } } },
            { "values are clamped when sent", { { 0, 1.7f }, { 1, -0.5f }, { 2, inf } }, 3,
              { { 0, 1.0f }, { 1, 0.0f }, { 2, 1.0f } } },
            { "not a number is refused", { { 0, nan } }, 0, {} },
            { "posting order across parameters", { { 1, 0.1f }, { 0, 0.2f }, { 1, 0.3f } }, 3,
              { { 1, 0.1f }, { 0, 0.2f }, { 1, 0.3f } } },
            { "every change of one parameter, no corrective", { { 4, 0.2f }, { 4, 0.5f }, { 4, 0.3f } }, 3,
              { { 4, 0.2f }, { 4, 0.5f }, { 4, 0.3f } } },
            { "an index beyond the table still goes through the ring", { { 300, 0.6f } }, 1, { { 300, 0.6f } } },
            { "100 posts of one parameter", repeated (3, 100, hundredths), 63, hundredSent },
            { "full ring, then other parameters", fullThenOthers, 63, fullThenOthersSent },
            { "overflow with the value already held", overflowSameValue, 63, repeated (5, 63, hundredths) },
        };
    }
}

TEST (ParameterChangeQueue, DrainSendsRingThenLatestValues)
{
    for (const auto& c : queueCases())
    {
        SCOPED_TRACE (c.name);
        processortests::HostedParameters hosted (301);
        processortests::HostRecorder host (hosted);
        ParameterChangeQueue queue;

        int accepted = 0;

        for (const auto& p : c.posts)
            accepted += queue.post (hosted.at (p.index), p.value) ? 1 : 0;

        EXPECT_EQ (accepted, c.numAccepted);
        EXPECT_EQ (queue.getNumPending(), c.numAccepted);

        EXPECT_EQ (queue.drain(), c.numAccepted > 0) << "whether anything waited";

        std::vector<HostCall> expected;

        for (const auto& s : c.sent)
            addGesture (expected, s.index, s.value);

        EXPECT_EQ (host.calls, expected);
        EXPECT_EQ (queue.getNumPending(), 0);

        // Nothing is left over for the next drain.
        host.calls.clear();
        EXPECT_FALSE (queue.drain());
        EXPECT_TRUE (host.calls.empty());
    }
}

TEST (ParameterChangeQueue, NullParameterAndRoomAfterDrain)
{
    processortests::HostedParameters hosted (1);
    processortests::HostRecorder host (hosted);
    ParameterChangeQueue queue;

    EXPECT_FALSE (queue.post (nullptr, 0.5f));

    for (int round = 0; round < 3; ++round)
    {
        for (int i = 0; i < 63; ++i)
            EXPECT_TRUE (queue.post (hosted.at (0), (float) i / 64.0f));

        EXPECT_FALSE (queue.post (hosted.at (0), 0.99f));
        queue.drain();
        EXPECT_EQ (hosted.at (0)->getValue(), 0.99f);
    }

    EXPECT_EQ (host.calls.size(), 3u * 64u * 3u);
}

// A stepped parameter holds its snapped value: the drain must not take that for a missed change.
TEST (ParameterChangeQueue, SteppedParametersAreNotSentTwice)
{
    processortests::HostedParameters hosted (2, 0.1f);
    processortests::HostRecorder host (hosted);
    ParameterChangeQueue queue;

    queue.post (hosted.at (0), 0.34f);
    queue.post (hosted.at (0), 0.36f);
    queue.drain();

    std::vector<HostCall> expected;
    addGesture (expected, 0, 0.34f);
    addGesture (expected, 0, 0.36f);
    EXPECT_EQ (host.calls, expected);
    EXPECT_FLOAT_EQ (hosted.at (0)->getValue(), 0.4f);

    // Overflowing values: one that snaps to what p0 holds sends nothing, one that does not is sent.
    host.calls.clear();

    for (int i = 0; i < 63; ++i)
        queue.post (hosted.at (1), 0.5f);

    EXPECT_FALSE (queue.post (hosted.at (0), 0.41f));
    queue.drain();
    EXPECT_EQ (host.calls.size(), 63u * 3u);

    host.calls.clear();

    for (int i = 0; i < 63; ++i)
        queue.post (hosted.at (1), 0.5f);

    EXPECT_FALSE (queue.post (hosted.at (0), 0.71f));
    queue.drain();
    ASSERT_EQ (host.calls.size(), 64u * 3u);
    EXPECT_EQ (host.calls.back().index, 0);
    EXPECT_EQ (host.calls[host.calls.size() - 2].value, 0.71f);
}

// One writer thread posting as fast as it can against the message thread draining: every value
// the host sees was posted, every gesture is whole, and after the last drain each parameter holds
// the last value posted to it. Run it in a ThreadSanitizer build to check the orderings.
TEST (ParameterChangeQueue, ConcurrentWriterAndDrain)
{
    constexpr int numParameters = 4;
    constexpr int numPosts = 200000;
    processortests::HostedParameters hosted (numParameters);
    processortests::HostRecorder host (hosted);
    ParameterChangeQueue queue;

    std::vector<juce::AudioProcessorParameter*> parameters;

    for (int i = 0; i < numParameters; ++i)
        parameters.push_back (hosted.at (i));

    auto valueOf = [] (int k) { return (float) (k % 1000) / 999.0f; };
    std::atomic<bool> writing { true };
    std::vector<float> lastPosted (numParameters, 0.0f);
    int refused = 0;

    std::thread writer ([&]
    {
        for (int k = 0; k < numPosts; ++k)
        {
            const auto index = (k / 7) % numParameters;
            refused += queue.post (parameters[(size_t) index], valueOf (k)) ? 0 : 1;
            lastPosted[(size_t) index] = valueOf (k);

            if (k % 500 == 0)
                std::this_thread::yield();
        }

        writing.store (false);
    });

    int drains = 0;

    while (writing.load())
    {
        queue.drain();
        ++drains;
    }

    writer.join();
    queue.drain();

    for (int i = 0; i < numParameters; ++i)
        EXPECT_EQ (hosted.at (i)->getValue(), lastPosted[(size_t) i]) << "p" << i;

    ASSERT_EQ (host.calls.size() % 3, 0u);

    for (size_t i = 0; i < host.calls.size(); i += 3)
    {
        const auto& b = host.calls[i];
        const auto& v = host.calls[i + 1];
        const auto& e = host.calls[i + 2];
        ASSERT_TRUE (b.kind == 'b' && v.kind == 'v' && e.kind == 'e') << "at " << i;
        ASSERT_TRUE (b.index == v.index && v.index == e.index);
        ASSERT_EQ (v.value, (float) std::lround (v.value * 999.0f) / 999.0f) << "never posted: " << v.value;
    }

    // How often the ring was full depends on timing; it is shown, not checked.
    RecordProperty ("drains", drains);
    RecordProperty ("refusedPosts", refused);
}
