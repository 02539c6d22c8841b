#pragma once

// The dice's guard against repeats: draws until a draw is not a repeat, at most 1 + mostRepeats times. When every
// draw was a repeat, the last one stands, so a roll always ends however few results are left to find.
template <typename Draw, typename IsRepeat>
auto drawFresh (int mostRepeats, Draw&& draw, IsRepeat&& isRepeat) -> decltype (draw())
{
    auto result = draw();
    for (int repeat = 0; repeat < mostRepeats && isRepeat (result); ++repeat)
        result = draw();
    return result;
}
