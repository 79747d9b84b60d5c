/*
 * Builds three dark stacked-bar charts side by side and refills them for every pass. Each bar is
 * its own QBarSet whose values are zero except at its own category index, so each category shows
 * exactly one bar in that set's colour. bars() reads them back by taking set i's value at index i
 * and stripping the label padding. Series2 is placed on the burn-time chart without axes and is
 * only ever cleared.
 */
#include "acquisition/ui/motorcharts.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QStackedBarSeries>
#include <QValueAxis>
#include <algorithm>

#include "common/ui/qtpaint.h"

MotorCharts::MotorCharts(QWidget* parent) : QWidget(parent) {
  setObjectName("MotorCharts");
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  charts_[kBurnVoltageChart] = make("Chart1", "voltageSeries", "Напряжение горения, кВ");
  charts_[kBurnTimeChart] = make("Chart2", "SparkTimeSeries", "Длительность горения, мс");
  charts_[kBreakdownChart] = make("Chart3", "BarSeries1", "Напряжение пробоя, кВ");
  // The public names alias the charts_ entries, so callers and fill work on the same objects.
  Chart1 = charts_[kBurnVoltageChart].view;
  Chart2 = charts_[kBurnTimeChart].view;
  Chart3 = charts_[kBreakdownChart].view;
  voltageSeries = charts_[kBurnVoltageChart].series;
  SparkTimeSeries = charts_[kBurnTimeChart].series;
  BarSeries1 = charts_[kBreakdownChart].series;
  Series2 = new QStackedBarSeries;
  Series2->setObjectName("Series2");
  Chart2->chart()->addSeries(Series2);
  // The layout order is burn time, burn voltage, then breakdown, which differs from the charts_
  // index order.
  for (QChartView* view : {Chart2, Chart1, Chart3}) layout->addWidget(view);
}

MotorCharts::Chart MotorCharts::make(const char* viewName, const char* seriesName, const QString& title) {
  Chart c;
  auto* chart = new QChart;
  chart->setTheme(QChart::ChartThemeDark);
  chart->setTitle(title);
  chart->legend()->hide();
  chart->setAnimationOptions(QChart::NoAnimation);
  chart->setMargins(QMargins(2, 2, 2, 2));
  c.series = new QStackedBarSeries;
  c.series->setObjectName(seriesName);
  // Bars take 70 % of a category's width.
  c.series->setBarWidth(0.7);
  chart->addSeries(c.series);
  c.categories = new QBarCategoryAxis;
  c.values = new QValueAxis;
  c.values->setLabelFormat("%.1f");
  chart->addAxis(c.categories, Qt::AlignBottom);
  chart->addAxis(c.values, Qt::AlignLeft);
  c.series->attachAxis(c.categories);
  c.series->attachAxis(c.values);
  c.view = new QChartView(chart);
  c.view->setObjectName(viewName);
  c.view->setMinimumHeight(150);
  return c;
}

void MotorCharts::fill(Chart& chart, const std::vector<MotorBar>& bars) {
  chart.series->clear();
  QStringList labels;
  double low = 0, high = 0;
  for (size_t i = 0; i < bars.size(); ++i) {
    // Categories must differ: a repeated label (a short firing order's
    // "Х") gets invisible padding.
    QString label = QString::fromStdString(bars[i].label);
    while (labels.contains(label)) label += QChar(0x200B);
    // Set i is created only after its label is made unique, so the set's label and its category
    // match.
    labels << label;
    auto* set = new QBarSet(label);
    set->setColor(toQColor(bars[i].color));
    set->setBorderColor(toQColor(bars[i].color));
    // For bars a, b, c, set 1 holds 0, b, 0: stacked, the zeros take no height and only bar b
    // shows in category 1.
    for (size_t j = 0; j < bars.size(); ++j) set->append(j == i ? bars[i].value : 0.0);
    chart.series->append(set);
    low = std::min(low, bars[i].value);
    high = std::max(high, bars[i].value);
  }
  chart.categories->setCategories(labels);
  // The axis runs from the lowest value (or 0) to 10 % above the highest. Values 2 and 5 give
  // 0..5.5. No bars, or all zero, would make an empty range; it is widened here, giving 0..1.1.
  if (high <= low) high = low + 1;
  chart.values->setRange(low, high * 1.1);
}

void MotorCharts::show(const MotorBars& bars) {
  Series2->clear();
  // Each chart gets the bars stored under its own MotorChart index.
  for (int c : {kBurnTimeChart, kBurnVoltageChart, kBreakdownChart}) fill(charts_[size_t(c)], bars[size_t(c)]);
}

std::vector<MotorBar> MotorCharts::bars(MotorChart chart) const {
  std::vector<MotorBar> bars;
  const QList<QBarSet*> sets = charts_[size_t(chart)].series->barSets();
  for (int i = 0; i < sets.size(); ++i) {
    // The zero-width spaces fill added are removed, so the labels come back as motorBars gave
    // them.
    bars.push_back(
        {sets[i]->label().remove(QChar(0x200B)).toStdString(), sets[i]->at(i), fromQColor(sets[i]->color())});
  }
  return bars;
}
