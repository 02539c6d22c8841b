#pragma once

// The asymmetric saturator inside the master feedback loop: a biased tanh curve evaluated through
// its antiderivative (so the drive folds little alias back), a DC blocker for the bias, and a wet
// blend that fades the curve in over the first 5 % of drive.
class MasterSaturator
{
public:
    void prepare (double sampleRate);
    // Returns both channels to rest.
    void reset();
    // Sets the smoothed drive at once (0 to 1), as preparation does.
    void setDrive (float drive);
    // In place; either channel may be null.
    void process (float* left, float* right, int numSamples, float drive);

private:
    struct Channel
    {
        float previous, previousF, dcIn, dcOut;
    };

    static Channel atRest();
    void updateGains (float drive);
    float shape (Channel& state, float x) const;

    Channel channels[2] = { atRest(), atRest() };
    double rate = 44100.0;
    float smoothedDrive = 0.0f;
    float smoothing = 1.0f;
    float dcPole = 0.0f;

    // Gains for the smoothed drive they were made for.
    float gainsFor = -1.0f, preGain = 1.0f, postGain = 1.0f, wet = 0.0f;
};
