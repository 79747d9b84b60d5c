// The motor tester's three bar charts: burn duration (Chart2,
// SparkTimeSeries), burn voltage (Chart1, voltageSeries) and breakdown
// voltage (Chart3, BarSeries1), one bar per cylinder in firing order,
// labelled with its firing-order character and coloured as motorBars says.
// Each bar is its own set of a stacked series, so that every bar can have
// its own colour.
#pragma once
#include <QWidget>
#include <array>

#include "acquisition/motordisplay.h"

class QBarCategoryAxis;
class QChart;
class QChartView;
class QStackedBarSeries;
class QValueAxis;

class MotorCharts : public QWidget {
  Q_OBJECT

 public:
  explicit MotorCharts(QWidget* parent = nullptr);

  QChartView *Chart1, *Chart2, *Chart3;
  QStackedBarSeries *SparkTimeSeries, *voltageSeries, *BarSeries1;
  QStackedBarSeries* Series2;  // beside SparkTimeSeries; only cleared

  // The bars of a pass, all three charts.
  void show(const MotorBars& bars);
  // What a chart shows: per bar its label, value and colour.
  std::vector<MotorBar> bars(MotorChart chart) const;

 private:
  struct Chart {
    QChartView* view = nullptr;
    QStackedBarSeries* series = nullptr;
    QBarCategoryAxis* categories = nullptr;
    QValueAxis* values = nullptr;
  };
  Chart make(const char* viewName, const char* seriesName, const QString& title);
  void fill(Chart& chart, const std::vector<MotorBar>& bars);

  std::array<Chart, 3> charts_;  // indexed by MotorChart
};
