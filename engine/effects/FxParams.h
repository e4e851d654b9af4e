/*
 * Carries one block's effect settings as plain values, which EffectChain::renderSegment regroups
 * into each effect's own settings.
 */
#pragma once

// The effects' per-block record; the delay time is already in seconds.
struct FxParams
{
    bool dlyOn = false;
    bool dlyPing = false;
    float delaySeconds = 0.25f;
    float dlyFb = 0.35f;
    float dlyAmt = 0.3f;
    float dlySpread = 1.0f;
    bool revOn = false;
    float revRoom = 0.4f;
    float revAmt = 0.35f;
    bool satOn = false;
    float satDrive = 0.35f;
    bool satMatch = true;
    int satMode = 0;
    float revLo = 20.0f;
    float revHi = 20000.0f;
    bool fltOn = false;
    float fltHp = 20.0f;
    float fltLp = 20000.0f;
    int fltHpS = 1;
    int fltLpS = 1;
    float fltMF = 1000.0f;
    float fltMG = 0.0f;
    float fltMQ = 0.9f;
    // Row of the effect-order table; 12 is 2 0 1 3: saturation, delay, reverb, filter.
    int fxOrder = 12;
};
