#include "sim/scenarios.h"

#include <cmath>
#include <stdexcept>

#include "sim/cranksources.h"
#include "sim/fuelsources.h"
#include "sim/ignitionsources.h"
#include "sim/kline.h"
#include "sim/pressure.h"

namespace sim {
namespace {

// Channel type codes of the names catalogue.
constexpr int32_t kTypeIgnition = 1;
constexpr int32_t kTypeIgnitionTrigger = 8;
constexpr int32_t kTypeInjector = 2;
constexpr int32_t kTypeCrankshaft = 6;
constexpr int32_t kTypeReference = 7;
constexpr int32_t kTypeOther = 9;
constexpr int32_t kTypeCylinderPressure = 14;

constexpr double kMaxSeconds = 3600;

// Hall and logic levels.
constexpr double kHallLowVolts = 0.2;
constexpr double kHallHighVolts = 5.0;

// The reference's edge comes 111 degrees before each TDC. The advance
// function counts the crankshaft crossings from this edge to the spark,
// minus one, and subtracts 110: with the fine-pitch edges half way between
// whole degrees and the spark on a whole degree, that reads the advance
// exactly (an edge at 110 degrees would read one degree too much).
constexpr double kReferenceBtdcDeg = 111;

ChannelSpec channel(uint8_t id, const char* signal, const char* name, const char* comment, InputRange range,
                    int32_t type, NoiseSpec noise, uint8_t traceMode = 0) {
  return {id, signal, name, "В", comment, range, type, traceMode, noise};
}

NoiseSpec quiet(double sigmaVolts) { return {sigmaVolts, 0, 0, 0, 0}; }
NoiseSpec spiky(double sigmaVolts, double perSecond, int direction) {
  return {sigmaVolts, perSecond, 15, 45, direction};
}

EngineConfig fourCylinders(IgnitionSystem ignition) {
  EngineConfig e;
  e.cylinders = 4;
  e.firingOrder = {1, 3, 4, 2};
  e.ignition = ignition;
  return e;
}

EngineConfig sixCylinders(IgnitionSystem ignition) {
  EngineConfig e;
  e.cylinders = 6;
  e.firingOrder = {1, 2, 3, 4, 5, 6};
  e.ignition = ignition;
  return e;
}

// --- g16a: the motor tester's classic layout -------------------------------

EngineConfig g16aEngine() {
  EngineConfig e = fourCylinders(IgnitionSystem::Distributor);
  e.idleAdvanceDeg = 8;
  e.traits.resize(4);
  e.traits[3].breakdownScale = 0.8;  // cylinder 4: a tired plug, slightly weaker
  e.traits[3].burnScale = 0.9;
  return e;
}

void addMotorTesterPair(Synthesis& s, const char* engineText) {
  const EnginePlan& plan = s.plan();
  s.addChannel(channel(1, "secondary", "Емкостный датчик ВВ", engineText, ranges::kPlusMinus1V5, kTypeIgnition,
                       spiky(0.004, 0.5, -1)),
               secondaryPickup(plan, {1, 2, 3, 4}, -1));
  s.addChannel(channel(2, "sync", "Синхронизация 1 цил.", "индуктивный датчик на проводе 1-го цилиндра",
                       ranges::kPlusMinus1V5, kTypeOther, quiet(0.004)),
               syncClamp(plan, 1));
}

void buildG16a(Synthesis& s, uint64_t) {
  addMotorTesterPair(s, "Suzuki G16A, 1-3-4-2, холостой ход; 1 В = 10 кВ");
}

// --- ignition-faults: the same layout with a sick engine -------------------

EngineConfig faultyEngine() {
  EngineConfig e = fourCylinders(IgnitionSystem::Distributor);
  e.traits.resize(4);
  e.traits[1].fault = PlugFault::Fouled;
  e.traits[2].fault = PlugFault::OpenLead;
  e.traits[3].misfireChance = 0.25;
  return e;
}

void buildFaults(Synthesis& s, uint64_t) {
  addMotorTesterPair(s, "2 цил. - закопчена свеча, 3 цил. - обрыв ВВ провода, 4 цил. - пропуски");
}

// --- dis4: wasted spark, both polarities -----------------------------------

void buildDis4(Synthesis& s, uint64_t) {
  const EnginePlan& plan = s.plan();
  s.addChannel(channel(1, "secondary", "Емкостный датчик ВВ (-)", "провода 1 и 2 цил., отрицательная искра",
                       ranges::kPlusMinus1V5, kTypeIgnition, spiky(0.004, 0.5, -1)),
               secondaryPickup(plan, {1, 2}, -1));
  s.addChannel(channel(2, "secondary", "Емкостный датчик ВВ (+)", "провода 3 и 4 цил., положительная искра",
                       ranges::kPlusMinus1V5, kTypeIgnition, spiky(0.004, 0.5, 1)),
               secondaryPickup(plan, {3, 4}, 1));
  s.addChannel(channel(3, "sync", "Синхронизация 1 цил.", "индуктивный датчик на проводе 1-го цилиндра",
                       ranges::kPlusMinus1V5, kTypeOther, quiet(0.004)),
               syncClamp(plan, 1));
}

// --- capa-ok: the oscilloscope's demonstration -----------------------------

// The camshaft's single window per cycle, around cylinder 1's firing TDC.
const std::vector<AngleWindow> kCamWindow{{-75, 105, 1}};

void buildCapaOk(Synthesis& s, uint64_t) {
  const EnginePlan& plan = s.plan();
  // The adapter inverts, so the sparks point up on the screen.
  s.addChannel(channel(1, "secondary", "Емкостный датчик ВВ", "центральный провод катушки; 1 В = 10 кВ",
                       ranges::kPlusMinus1V5, kTypeIgnition, spiky(0.004, 1, 1)),
               secondaryPickup(plan, {1, 2, 3, 4}, 1));
  // Open collector with pull-up: 5 V, pulled low while the window passes.
  s.addChannel(channel(2, "cam", "Датчик распредвала (Холл)", "одно окно за цикл", ranges::k0to15V,
                       kTypeReference, quiet(0.02)),
               hallWindows(planAngleWindows(plan, kCamWindow, 720), kHallHighVolts, kHallLowVolts));
  s.addChannel(channel(3, "injector", "Форсунка 1 цил.", "управление по минусу", ranges::k0to150V, kTypeInjector,
                       quiet(0.05)),
               injectorDriver(plan, 1));
}

// --- mmc-6g72-primary: three coils of a wasted-spark V6 --------------------

EngineConfig mmcEngine() {
  EngineConfig e = sixCylinders(IgnitionSystem::WastedSpark);
  e.speed.idleRpm = 750;
  e.speed.revUps = {{7.5, 1.2, 1.0, 2.5, 3200}};
  return e;
}

void buildMmc(Synthesis& s, uint64_t) {
  const EnginePlan& plan = s.plan();
  const char* names[] = {"Катушка 1-4 (первичка)", "Катушка 2-5 (первичка)", "Катушка 3-6 (первичка)"};
  for (int coil = 1; coil <= 3; ++coil) {
    s.addChannel(channel(uint8_t(coil), "primary", names[coil - 1], "минусовой вывод катушки", ranges::k0to150V,
                         kTypeIgnition, spiky(0.08, 0.5, -1)),
                 primaryCoil(plan, coil));
  }
}

// --- suzuki-h25a: the advance function's recording --------------------------

EngineConfig suzukiEngine() {
  EngineConfig e = sixCylinders(IgnitionSystem::Distributor);
  e.speed.revUps = {{8.0, 1.3, 1.2, 3.0, 3500}};
  e.idleAdvanceDeg = 10;
  e.highAdvanceDeg = 32;
  return e;
}

std::vector<AngleWindow> referenceWindows(const EngineConfig& e) {
  std::vector<AngleWindow> windows;
  for (int position = 0; position < e.cylinders; ++position) {
    const double tdc = 720.0 * position / e.cylinders;
    const int cylinder = e.firingOrder[size_t(position)];
    // Cylinder 1's window is wider, so the unit can tell which TDC comes.
    const double width = cylinder == 1 ? 40 : 20;
    windows.push_back({tdc - kReferenceBtdcDeg, tdc - kReferenceBtdcDeg + width, cylinder});
  }
  return windows;
}

void addIdleAirSolenoid(Synthesis& s, uint8_t id, uint64_t seed) {
  std::vector<PwmPeriod> periods = planIdleAirPwm(s.plan(), 250, seed);
  for (const PwmPeriod& p : periods)
    if (s.truthToFill().inside(p.startFrame)) s.truthToFill().pwm.push_back({id, p});
  s.addChannel(channel(id, "pwm", "Клапан ХХ (ШИМ)", "скважность = доля открытия", ranges::k0to15V, kTypeOther,
                       quiet(0.03)),
               pwmSolenoid(s.plan(), std::move(periods)));
}

void addReferenceSensor(Synthesis& s, uint8_t id) {
  const std::vector<AngleWindowFrames> windows = planAngleWindows(s.plan(), referenceWindows(s.plan().config), 720);
  for (const AngleWindowFrames& w : windows)
    if (s.truthToFill().inside(w.frames.startFrame))
      s.truthToFill().references.push_back({id, w.frames.startFrame, w.cylinder, kReferenceBtdcDeg});
  s.addChannel(channel(id, "reference", "Опорный сигнал", "фронт за 111° до ВМТ каждого цилиндра", ranges::k0to15V,
                       kTypeReference, quiet(0.03)),
               hallWindows(windows, kHallLowVolts, kHallHighVolts));
}

void buildSuzuki(Synthesis& s, uint64_t seed) {
  const EnginePlan& plan = s.plan();
  s.addChannel(channel(1, "ignition-trigger", "Зажигание (IGT)", "сигнал ЭБУ на коммутатор, искра по спаду",
                       ranges::k0to15V, kTypeIgnitionTrigger, quiet(0.03)),
               ignitionTrigger(plan));
  s.addChannel(channel(2, "injector", "Форсунка 1 цил.", "управление по минусу", ranges::k0to150V, kTypeInjector,
                       quiet(0.05)),
               injectorDriver(plan, 1));
  addIdleAirSolenoid(s, 3, seed);
  s.addChannel(channel(4, "lambda", "Датчик кислорода", "циркониевый, 0.1-0.9 В", ranges::k0to3V2, kTypeOther,
                       spiky(0.004, 0.5, -1), 1),
               lambdaSensor(plan, seed));
  s.addChannel(channel(5, "map", "Датчик абсолютного давления", "впускной коллектор", ranges::k0to15V, kTypeOther,
                       spiky(0.01, 0.5, -1), 1),
               manifoldPressure(plan));
  addReferenceSensor(s, 6);
  s.addChannel(channel(7, "crank-fine", "Датчик положения к/в (1°)", "180 периодов на оборот", ranges::k0to15V,
                       kTypeCrankshaft, quiet(0.03)),
               finePitchCrank(plan, 180));
}

void addKLine(Synthesis& s, uint8_t id, uint64_t seed) {
  KLineTraffic traffic = planKLine(s.plan(), seed);
  Truth& truth = s.truthToFill();
  if (truth.inside(traffic.wakeupStartFrame))
    truth.wakeups.push_back({id, traffic.wakeupStartFrame, traffic.wakeupEndFrame});
  for (const SerialByte& b : traffic.bytes)
    if (truth.inside(b.startFrame)) truth.serial.push_back({id, b});
  s.addChannel(channel(id, "kline", "K-line", "10400 бод, 8N1", ranges::k0to15V, kTypeOther, quiet(0.03)),
               kLine(s.plan(), std::move(traffic)));
}

// --- sensors: crank wheel, camshaft, cylinder pressure, K-line --------------

EngineConfig sensorsEngine() {
  EngineConfig e = fourCylinders(IgnitionSystem::Distributor);
  e.speed.revUps = {{2.5, 1.0, 0.5, 2.0, 3000}};
  return e;
}

void buildSensors(Synthesis& s, uint64_t seed) {
  const EnginePlan& plan = s.plan();
  s.addChannel(channel(1, "crank-wheel", "Датчик положения к/в (60-2)", "индуктивный", ranges::kPlusMinus15V,
                       kTypeCrankshaft, spiky(0.05, 0.5, 0)),
               toothWheelCrank(plan, 20));
  s.addChannel(channel(2, "cam", "Датчик распредвала (Холл)", "одно окно за цикл", ranges::k0to15V, kTypeReference,
                       quiet(0.02)),
               hallWindows(planAngleWindows(plan, kCamWindow, 720), kHallHighVolts, kHallLowVolts));
  s.addChannel(channel(3, "pressure", "Давление в цилиндре", "датчик вместо свечи 1-го цилиндра", ranges::k0to3V2,
                       kTypeCylinderPressure, spiky(0.003, 0.5, 0), 1),
               cylinderPressure(plan, 1));
  addKLine(s, 4, seed);
}

struct Recipe {
  ScenarioInfo info;
  double frameRate;
  EngineConfig (*engine)();
  void (*build)(Synthesis&, uint64_t seed);
};

EngineConfig plainFour() { return fourCylinders(IgnitionSystem::Distributor); }
EngineConfig wastedFour() { return fourCylinders(IgnitionSystem::WastedSpark); }

const std::vector<Recipe>& recipes() {
  static const std::vector<Recipe> list{
      {{"g16a", "motor tester, classic: 4 cyl. 1-3-4-2 at idle, capacitive pickup and sync clamp, 200 kHz", 4},
       200000, g16aEngine, buildG16a},
      {{"capa-ok", "oscilloscope: capacitive pickup, camshaft Hall sensor, injector; 4 cyl. at idle, 100 kHz", 6},
       100000, plainFour, buildCapaOk},
      {{"mmc-6g72-primary", "primary ignition of a wasted-spark V6, three coils; idle and a rev-up, 40 kHz", 20},
       40000, mmcEngine, buildMmc},
      {{"suzuki-h25a", "V6 ignition trigger, injector, PWM, O2, MAP, reference, 1-degree crank; rev-up, 20 kHz", 20},
       20000, suzukiEngine, buildSuzuki},
      {{"dis4", "motor tester, DIS: 4 cyl. wasted spark, both polarities and sync clamp, 133 kHz", 3},
       400000.0 / 3, wastedFour, buildDis4},
      {{"ignition-faults", "motor tester, classic: fouled plug, open lead and misfires, 200 kHz", 3}, 200000,
       faultyEngine, buildFaults},
      {{"sensors", "60-2 crank wheel, camshaft Hall, cylinder pressure, K-line at 10400 baud; rev-up, 100 kHz", 6},
       100000, sensorsEngine, buildSensors},
  };
  return list;
}

}  // namespace

const std::vector<ScenarioInfo>& scenarioList() {
  static const std::vector<ScenarioInfo> list = [] {
    std::vector<ScenarioInfo> out;
    for (const Recipe& r : recipes()) out.push_back(r.info);
    return out;
  }();
  return list;
}

std::unique_ptr<Synthesis> synthesise(const std::string& scenario, const SynthOptions& options) {
  for (const Recipe& r : recipes()) {
    if (r.info.name != scenario) continue;
    const double seconds = options.seconds > 0 ? options.seconds : r.info.defaultSeconds;
    // An hour keeps every scenario's event lists small and its sample bytes
    // within the recording's 32-bit length field.
    if (!(options.seconds >= 0) || !(seconds <= kMaxSeconds))
      throw std::invalid_argument("the length must be above 0 s and at most 3600 s");
    // The per-channel rate is stored as a whole number of samples per second.
    const double frameRate = std::floor(options.frameRate > 0 ? options.frameRate : r.frameRate);
    if (!(frameRate >= 1)) throw std::invalid_argument("the rate must be at least one frame a second");
    const int64_t frames = std::llround(seconds * frameRate);
    if (frames <= 0) throw std::invalid_argument("the length must be above 0 s and at most 3600 s");
    auto plan = std::make_unique<EnginePlan>(planEngine(r.engine(), frameRate, frames, options.seed));
    auto synthesis = std::make_unique<Synthesis>(scenario, options.seed, std::move(plan));
    r.build(*synthesis, options.seed);
    synthesis->seal();
    return synthesis;
  }
  throw std::invalid_argument("unknown scenario");
}

}  // namespace sim
