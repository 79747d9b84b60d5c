// The channel functions of a view on screen: the view's pass calls them,
// they draw into its trace picture, and a function's level button borrows
// the view's meter. The view's owner keeps them and lets them go before the
// view:
//
//   ToscDrawWindow* draw = new ToscDrawWindow(this);
//   ViewFunctions functions{*draw};   // a member declared after nothing it outlives
#pragma once
#include "functions/channelfunctions.h"

class ToscDrawWindow;

class ViewFunctions : public ChannelFunctions {
 public:
  explicit ViewFunctions(ToscDrawWindow& view);
  ~ViewFunctions();

  ToscDrawWindow& view;
};
