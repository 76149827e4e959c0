#pragma once
// DonationController: the donation panel's buttons. It only writes a log line
// when it starts; its operations start no payment.
#include "engine/scene/Component.h"

class DonationController : public engine::Component {
  QUINDLE_COMPONENT(DonationController)
 public:
  virtual void DonateAd() {}
  virtual void Donate1() {}
  virtual void Donate2() {}
  virtual void Donate3() {}
  virtual void Donate4() {}

  void VisitOperations(engine::OperationVisitor& v) override;
  void Start() override;
};
