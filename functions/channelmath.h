// Sum and product of two channels (TChFunctionAplusB, TChFunctionAmulB),
// chosen by id in the parameters "Канал А" and "Канал В". They work per
// pixel column on what the pass stored for A and B (the largest and the
// smallest code of each column), so they cost one pass over the columns.
//
// Each code is taken at its value on its own channel, the two values are
// added (multiplied), and the result is placed on the output's scale, which
// runs from the smallest to the largest result the two ranges allow. The
// value column holds the result's place on that scale, 0 at the bottom and
// 255 at the top.
#pragma once
#include "functions/chfunction.h"

class ChannelMathFunction : public TChFunction {
 public:
  explicit ChannelMathFunction(ChannelFunctions& view);
  int32_t channelA = 0;  // ids; 0 = not chosen
  int32_t channelB = 0;

  void SetParamText(TChFuncParam* param, const std::string& text) override;
  void GetParamText(TChFuncParam* param, std::string& text) override;
  void DrawScreen() override;
  double valueOfColumn(int32_t stored) const override;
  bool readsDrawnColumns() const override { return true; }

  // The output's scale from A's and B's limits (hundredths); false when A or
  // B is not chosen or names no channel.
  bool setUpScale();

 protected:
  // The result of two values, in hundredths.
  virtual long double combine(long double a, long double b) const = 0;
  // The scale's bottom and top for channels with these limits.
  virtual void scaleOf(long double minA, long double maxA, long double minB, long double maxB,
                       long double& low, long double& high) const = 0;
};

class TChFunctionAplusB : public ChannelMathFunction {
 public:
  explicit TChFunctionAplusB(ChannelFunctions& view) : ChannelMathFunction(view) {}

 protected:
  long double combine(long double a, long double b) const override { return a + b; }
  void scaleOf(long double minA, long double maxA, long double minB, long double maxB, long double& low,
               long double& high) const override;
};

class TChFunctionAmulB : public ChannelMathFunction {
 public:
  explicit TChFunctionAmulB(ChannelFunctions& view) : ChannelMathFunction(view) {}

 protected:
  long double combine(long double a, long double b) const override { return a * b / 100; }
  void scaleOf(long double minA, long double maxA, long double minB, long double maxB, long double& low,
               long double& high) const override;
};
