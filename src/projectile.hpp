// A thrown jack o'lantern or a projectile weapon's shot, flying along the level's line.
#pragma once

#include <string_view>

namespace mirk {

class Enemy;

class Projectile {
 public:
  // `projectileType` must outlive the shot: a literal, or a name the level keeps.
  Projectile(std::string_view projectileType, double startX, int direction);

  // Moves one frame; false once the projectile has flown its range (or was already spent).
  bool update();
  void hit_enemy(Enemy& enemy);

  std::string_view type;  // "jack_o_lantern" or "weapon_{name}"
  double x;
  int direction;
  double speed = 0.2;
  bool isActive = true;
  double damage = 5.0;
  double range = 12.0;
  double startX;
};

}  // namespace mirk
