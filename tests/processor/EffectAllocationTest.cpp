/*
 * Checks that the audio effects make no heap allocation while they process. Each entry of cases()
 * has a make() that constructs and prepares its effects and returns a closure that runs one round
 * on a stereo block. The first test calls that closure for five rounds, each with its own block
 * size and settings, and sums what an AllocationCounter sees around the calls. The second test
 * allocates on purpose, so that a zero in the first one means something.
 */
#include <gtest/gtest.h>
#include <functional>
#include "processor/AsymmetricDrive.h"
#include "processor/DottedDelay.h"
#include "processor/DriveTone.h"
#include "processor/EqStage.h"
#include "processor/MasterComp.h"
#include "processor/MasterDrive.h"
#include "processor/MasterSaturator.h"
#include "processor/RoomReverb.h"
#include "processor/SendRide.h"
#include "support/AllocationCounter.h"
#include "support/Signals.h"

using namespace kelvotest;

namespace
{
constexpr int kMaxBlock = 4096;
// Indexed by round, so it needs an entry for each of the five rounds, none above kMaxBlock. The
// jump from 256 to 1 to 4096 would make a buffer sized by an earlier block grow under the counter.
const int kBlockSizes[] = { 256, 1, 4096, 17, 512 };

// Prepares an effect outside the counter and returns the work to count: several blocks of
// different sizes with settings that move, so coefficient updates, glides and wake-ups all run.
struct Case
{
    const char* name;
    // The outer call may allocate, the function it returns may not. The effects sit in shared_ptrs
    // because std::function needs a copyable target and their state must outlive make().
    std::function<std::function<void (float*, float*, int, int)>()> make;
};

std::vector<Case> cases()
{
    return {
        { "EqStage",
          []
          {
              auto settings = std::make_shared<EqSettings>();
              auto stage = std::make_shared<EqStage>();
              stage->prepare (kTestRate, 0.0f, simd::activeInstructionSet());
              return [settings, stage] (float* l, float* r, int n, int round)
              {
                  settings->hp = 40.0f + 100.0f * round;
                  settings->bellCount = 2;
                  settings->gain[1] = 3.0f * round;
                  // The stage reads its settings again only after the version moves; without this
                  // the later rounds would run on old values.
                  ++settings->version;
                  // NAN leaves a value unlocked. The second lock falls from 9000 in round 0 to
                  // 7000 in round 4, so it has somewhere to glide.
                  const float locks[6] = { NAN, 9000.0f - 500.0f * round, 500.0f, 6.0f, NAN, NAN };
                  stage->applyStepLocks (locks);
                  // Round 3 runs switched off and round 4 switched on again, so both directions of
                  // the fade are counted, as is clearing the locks afterwards.
                  stage->process (l, r, n, *settings, round != 3);
                  if (round == 4)
                      stage->clearStepLocks();
              };
          } },
        { "DriveToneAndAsymmetricDrive",
          []
          {
              auto tone = std::make_shared<DriveTone>();
              auto drive = std::make_shared<AsymmetricDrive>();
              tone->prepare (kTestRate);
              drive->prepare (kTestRate, 0.3f);
              return [tone, drive] (float* l, float* r, int n, int round)
              {
                  // Static, so the 32,768 bytes of dry signal take neither heap nor stack. The
                  // copy must come before processPre, which changes l and r in place.
                  static float dry[2][kMaxBlock];
                  std::copy (l, l + n, dry[0]);
                  std::copy (r, r + n, dry[1]);
                  const float driveValue = 0.2f * round;
                  tone->setTone (round % 2 == 0 ? 0.5f : -0.7f);
                  tone->processPre (l, r, n);
                  drive->process (l, r, dry[0], dry[1], n, driveValue);
                  tone->processPost (l, r, n, AsymmetricDrive::wetAmountFor (driveValue));
              };
          } },
        { "DottedDelay",
          []
          {
              auto settings = std::make_shared<DelayFxSettings>();
              auto delay = std::make_shared<DottedDelay>();
              delay->prepare (kTestRate, 0.5f, 120.0, simd::activeInstructionSet());
              return [settings, delay] (float* l, float* r, int n, int round)
              {
                  settings->sync = round % 2 == 0;
                  settings->beats = DelayFxSettings::kDivisionBeats[round];
                  settings->hp = 100.0f + 50.0f * round;
                  // The buffer refers to l and r instead of owning samples. It is built inside the
                  // counted work, so it must not allocate either.
                  float* channels[2] = { l, r };
                  juce::AudioBuffer<float> view (channels, 2, n);
                  delay->process (view, 100.0 + 10.0 * round, settings.get());
              };
          } },
        { "RoomReverb",
          []
          {
              auto settings = std::make_shared<ReverbFxSettings>();
              auto reverb = std::make_shared<RoomReverb>();
              reverb->prepare (kTestRate, simd::activeInstructionSet());
              return [settings, reverb] (float* l, float* r, int n, int round)
              {
                  settings->size = 0.2f * round;
                  settings->lp = 9000.0f - 1000.0f * round;
                  // One block of 4096 zeros between noisy ones. Round 4 then passes no right
                  // channel, which makes it a mono block.
                  if (round == 2)
                      std::fill (l, l + n, 0.0f), std::fill (r, r + n, 0.0f);
                  reverb->process (l, round == 4 ? nullptr : r, n, *settings);
              };
          } },
        { "MasterComp",
          []
          {
              auto comp = std::make_shared<MasterComp>();
              comp->prepare (kTestRate);
              // The amounts run 0, 0.25, 0, 0.75, 1, so the effect drops back to zero once and has
              // to start again.
              return [comp] (float* l, float* r, int n, int round)
              { comp->process (l, r, n, round == 2 ? 0.0f : 0.25f * round); };
          } },
        { "MasterDrive",
          []
          {
              auto drive = std::make_shared<MasterDrive>();
              drive->prepare (kTestRate, 0.5f);
              return [drive] (float* l, float* r, int n, int round)
              {
                  // The block is handed over in pieces of at most kMaxChunk samples, the last one
                  // taking what remains.
                  for (int start = 0; start < n; start += MasterDrive::kMaxChunk)
                      drive->processChunk (l + start, r + start, std::min (MasterDrive::kMaxChunk, n - start),
                                           0.25f * round, 0.8f, 0.2f * round);
              };
          } },
        { "MasterSaturator",
          []
          {
              auto sat = std::make_shared<MasterSaturator>();
              sat->prepare (kTestRate);
              return [sat] (float* l, float* r, int n, int round)
              { sat->process (l, r, n, round == 1 ? 0.0f : 0.3f * round); };
          } },
        { "SendRide",
          []
          {
              auto ride = std::make_shared<SendRide>();
              return [ride] (float* l, float* r, int n, int round)
              {
                  // Targets are set once per block, while advance() runs once per sample before
                  // the gains are read. By round 4 the targets are 0.2, 0.4 and 0.2.
                  ride->setTargets (1.0f - 0.2f * round, 0.1f * round, 0.05f * round);
                  for (int i = 0; i < n; ++i)
                  {
                      ride->advance();
                      l[i] *= ride->dryGain;
                      r[i] *= ride->delayGain;
                  }
              };
          } },
    };
}
} // namespace

TEST (EffectAllocation, ProcessAllocatesNothing)
{
    const auto left = noise (kMaxBlock), right = noise (kMaxBlock, 0.5f, 2);
    for (const auto& c : cases())
    {
        auto work = c.make();
        std::vector<float> l = left, r = right;
        int allocations = 0;
        for (int round = 0; round < 5; ++round)
        {
            // The work writes in place, so each round starts again from the same noise. The copies
            // fit the existing storage and are done before the counter exists.
            std::copy (left.begin(), left.end(), l.begin());
            std::copy (right.begin(), right.end(), r.begin());
            AllocationCounter counter;
            work (l.data(), r.data(), kBlockSizes[round], round);
            allocations += counter.count();
        }
        EXPECT_EQ (allocations, 0) << c.name;
    }
}

TEST (EffectAllocation, CounterSeesAnAllocation)
{
    // Kept where the optimiser cannot see, so a compiler that may leave out a new paired with its
    // delete (Clang does) still makes both allocations.
    static std::vector<float>* volatile block = nullptr;
    AllocationCounter counter;
    block = new std::vector<float> (64);
    delete block;
    // One allocation for the vector object and one for its 64 floats; a library may add more,
    // hence "at least".
    EXPECT_GE (counter.count(), 2);
}
