#include "platform/address_wait.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "finish_within.hpp"

// The stress tests run many times through the moment a waiter has seen the old value but is not
// yet asleep, which is where a wait that can lose a wake-up sleeps for good.
namespace quillmere::platform {
namespace {

using test::finish_within;
using test::HANG_LIMIT;

TEST(AddressWait, ReturnsAtOnceWhenTheValueHasChangedAlready) {
    const std::atomic<std::uint32_t> value{7};
    EXPECT_EQ(wait_while_equal(value, 6), 7u);
    // Waking with no one asleep is harmless.
    wake_one(value);
    wake_all(value);
}

// Keeps the thread busy for `duration`, without sleeping.
void hold_for(std::chrono::microseconds duration) {
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end) {
    }
}

TEST(AddressWait, TwoThreadsHandATurnBackAndForth) {
    // Each thread waits for its turn, writes a plain counter and hands the turn over: a lost
    // wake-up leaves both asleep, and a wait that returned without seeing the other thread's
    // stores would miscount. Holding the turn for a varying moment first makes the hand-over
    // find the other thread at every stage of falling asleep, not only at once awake.
    constexpr std::uint32_t STEPS = 200'000;
    struct Shared {
        std::atomic<std::uint32_t> turn{0};
        std::uint32_t counted = 0;
    };
    const auto counted = finish_within(HANG_LIMIT, [shared = std::make_shared<Shared>()] {
        auto play = [&shared = *shared](std::uint32_t first) {
            for (std::uint32_t step = first; step < STEPS; step += 2) {
                std::uint32_t now = shared.turn.load(std::memory_order_acquire);
                while (now != step) {
                    now = wait_while_equal(shared.turn, now);
                }
                ++shared.counted;
                hold_for(std::chrono::microseconds(step % 16));
                shared.turn.store(step + 1, std::memory_order_release);
                wake_one(shared.turn);
            }
        };
        std::thread other(play, 1u);
        play(0);
        other.join();
        return shared->counted;
    });
    ASSERT_TRUE(counted.has_value()) << "the ping-pong did not finish within " << HANG_LIMIT.count()
                                     << " s: a wake-up was lost and both threads are asleep";
    EXPECT_EQ(*counted, STEPS);
}

TEST(AddressWait, WakeAllReleasesEveryWaiter) {
    // Round after round, many threads wait for a gate to move on; the gate moves as soon as the
    // last of them has arrived, so some are asleep and some are just about to be.
    constexpr std::uint32_t WAITERS = 16;
    constexpr std::uint32_t ROUNDS = 2'000;
    struct Shared {
        std::atomic<std::uint32_t> gate{0};
        std::atomic<std::uint32_t> arrived{0};
        std::atomic<std::uint32_t> wrong_values{0};
    };
    const auto wrong_values = finish_within(HANG_LIMIT, [shared = std::make_shared<Shared>()] {
        std::vector<std::thread> waiters;
        for (std::uint32_t i = 0; i < WAITERS; ++i) {
            waiters.emplace_back([&shared = *shared] {
                for (std::uint32_t round = 0; round < ROUNDS; ++round) {
                    shared.arrived.fetch_add(1, std::memory_order_acq_rel);
                    // The gate cannot pass round + 1 before this thread arrives again.
                    if (wait_while_equal(shared.gate, round) != round + 1) {
                        shared.wrong_values.fetch_add(1);
                    }
                }
            });
        }
        for (std::uint32_t round = 0; round < ROUNDS; ++round) {
            while (shared->arrived.load(std::memory_order_acquire) < WAITERS * (round + 1)) {
                std::this_thread::yield();
            }
            shared->gate.store(round + 1, std::memory_order_release);
            wake_all(shared->gate);
        }
        for (std::thread& waiter : waiters) {
            waiter.join();
        }
        return shared->wrong_values.load();
    });
    ASSERT_TRUE(wrong_values.has_value()) << "the waiters did not all pass the gate within "
                                          << HANG_LIMIT.count() << " s: a wake-up was lost";
    EXPECT_EQ(*wrong_values, 0u);
}

}  // namespace
}  // namespace quillmere::platform
