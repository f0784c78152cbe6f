// Layout checks against the real 32-bit engine and Metamod; a wrong declaration must not compile.
#pragma once
#include <cstddef>
#include "sdk/hl_engine.h"
#include "sdk/hl_pmove.h"
#include "sdk/metamod.h"

#if defined(__i386__) || defined(_M_IX86)
// Each check is a static_assert, so a wrong size or offset stops compilation with a message that
// names the type, or the type and field. The surrounding #if limits every check to 32-bit x86
// builds, where pointers, ints and floats each take 4 bytes.
#define CORVID_ABI_SIZE(T, n) static_assert(sizeof(T) == (n), "sizeof " #T)
// offsetof gives a field's byte position within its type. Most expected values below follow from
// the field before plus that field's width, as the worked steps show.
#define CORVID_ABI_OFFSET(T, f, n) static_assert(offsetof(T, f) == (n), "offsetof " #T "." #f)

// Two 4-byte pointers make 8 bytes. edict_t below embeds one of these, so the position of its
// headnode field depends on this check.
CORVID_ABI_SIZE(link_t, 8);
// prev comes first and next 4 bytes after it; swapping them would keep the size but fail here.
CORVID_ABI_OFFSET(link_t, prev, 0);
CORVID_ABI_OFFSET(link_t, next, 4);

// The 172 bytes end exactly where the last field stops: the 12-byte vecLandmarkOffset at 160 gives
// 160 + 12 = 172.
CORVID_ABI_SIZE(globalvars_t, 172);
// The first ten fields, time through found_secrets, take 4 bytes each, so the first vector starts
// at 10 × 4 = 40.
CORVID_ABI_OFFSET(globalvars_t, time, 0);
CORVID_ABI_OFFSET(globalvars_t, frametime, 4);
CORVID_ABI_OFFSET(globalvars_t, force_retouch, 8);
CORVID_ABI_OFFSET(globalvars_t, mapname, 12);
CORVID_ABI_OFFSET(globalvars_t, startspot, 16);
CORVID_ABI_OFFSET(globalvars_t, deathmatch, 20);
CORVID_ABI_OFFSET(globalvars_t, coop, 24);
CORVID_ABI_OFFSET(globalvars_t, teamplay, 28);
CORVID_ABI_OFFSET(globalvars_t, serverflags, 32);
CORVID_ABI_OFFSET(globalvars_t, found_secrets, 36);
// The three direction vectors sit 12 bytes apart, the width of three 4-byte floats: 40, 52, 64,
// with the next field at 76.
CORVID_ABI_OFFSET(globalvars_t, v_forward, 40);
CORVID_ABI_OFFSET(globalvars_t, v_up, 52);
CORVID_ABI_OFFSET(globalvars_t, v_right, 64);
// Three 4-byte trace fields run 76, 80, 84, then the end-position vector starts at 88.
CORVID_ABI_OFFSET(globalvars_t, trace_allsolid, 76);
CORVID_ABI_OFFSET(globalvars_t, trace_startsolid, 80);
CORVID_ABI_OFFSET(globalvars_t, trace_fraction, 84);
// trace_endpos and trace_plane_normal are vectors, so each step here is 12: 88, 100, then
// trace_plane_dist at 112.
CORVID_ABI_OFFSET(globalvars_t, trace_endpos, 88);
CORVID_ABI_OFFSET(globalvars_t, trace_plane_normal, 100);
CORVID_ABI_OFFSET(globalvars_t, trace_plane_dist, 112);
// From trace_ent at 116, every field is 4 bytes wide up to pSaveData at 156.
CORVID_ABI_OFFSET(globalvars_t, trace_ent, 116);
CORVID_ABI_OFFSET(globalvars_t, trace_inopen, 120);
CORVID_ABI_OFFSET(globalvars_t, trace_inwater, 124);
CORVID_ABI_OFFSET(globalvars_t, trace_hitgroup, 128);
CORVID_ABI_OFFSET(globalvars_t, trace_flags, 132);
// msg_entity through maxEntities are 4-byte fields at 136, 140, 144 and 148.
CORVID_ABI_OFFSET(globalvars_t, msg_entity, 136);
CORVID_ABI_OFFSET(globalvars_t, cdAudioTrack, 140);
CORVID_ABI_OFFSET(globalvars_t, maxClients, 144);
CORVID_ABI_OFFSET(globalvars_t, maxEntities, 148);
// Two 4-byte pointers at 152 and 156 leave vecLandmarkOffset at 160.
CORVID_ABI_OFFSET(globalvars_t, pStringBase, 152);
CORVID_ABI_OFFSET(globalvars_t, pSaveData, 156);
CORVID_ABI_OFFSET(globalvars_t, vecLandmarkOffset, 160);

// 676 bytes: euser4, the last pointer, starts at 672 and ends at 676, so nothing trails it.
CORVID_ABI_SIZE(entvars_t, 676);
// classname and globalname take 4 bytes each, so origin starts at 8.
CORVID_ABI_OFFSET(entvars_t, classname, 0);
CORVID_ABI_OFFSET(entvars_t, globalname, 4);
// Twelve vectors follow one another 12 bytes apart, from origin at 8 to startpos at 140; 8 + 12 ×
// 12 = 152, where impacttime sits.
CORVID_ABI_OFFSET(entvars_t, origin, 8);
CORVID_ABI_OFFSET(entvars_t, oldorigin, 20);
CORVID_ABI_OFFSET(entvars_t, velocity, 32);
CORVID_ABI_OFFSET(entvars_t, basevelocity, 44);
CORVID_ABI_OFFSET(entvars_t, clbasevelocity, 56);
CORVID_ABI_OFFSET(entvars_t, movedir, 68);
CORVID_ABI_OFFSET(entvars_t, angles, 80);
CORVID_ABI_OFFSET(entvars_t, avelocity, 92);
CORVID_ABI_OFFSET(entvars_t, punchangle, 104);
CORVID_ABI_OFFSET(entvars_t, v_angle, 116);
CORVID_ABI_OFFSET(entvars_t, endpos, 128);
CORVID_ABI_OFFSET(entvars_t, startpos, 140);
// From impacttime at 152, the fields are 4 bytes each through modelindex at 180.
CORVID_ABI_OFFSET(entvars_t, impacttime, 152);
CORVID_ABI_OFFSET(entvars_t, starttime, 156);
CORVID_ABI_OFFSET(entvars_t, fixangle, 160);
CORVID_ABI_OFFSET(entvars_t, idealpitch, 164);
CORVID_ABI_OFFSET(entvars_t, pitch_speed, 168);
CORVID_ABI_OFFSET(entvars_t, ideal_yaw, 172);
CORVID_ABI_OFFSET(entvars_t, yaw_speed, 176);
CORVID_ABI_OFFSET(entvars_t, modelindex, 180);
// model, viewmodel and weaponmodel take 4 bytes each, 184 to 195, so absmin starts at 196.
CORVID_ABI_OFFSET(entvars_t, model, 184);
CORVID_ABI_OFFSET(entvars_t, viewmodel, 188);
CORVID_ABI_OFFSET(entvars_t, weaponmodel, 192);
// Five bounding vectors, absmin to size, take 5 × 12 = 60 bytes: 196 + 60 = 256, where ltime is
// checked.
CORVID_ABI_OFFSET(entvars_t, absmin, 196);
CORVID_ABI_OFFSET(entvars_t, absmax, 208);
CORVID_ABI_OFFSET(entvars_t, mins, 220);
CORVID_ABI_OFFSET(entvars_t, maxs, 232);
CORVID_ABI_OFFSET(entvars_t, size, 244);
// The 4-byte step resumes at ltime 256 and runs up to controller at 316.
CORVID_ABI_OFFSET(entvars_t, ltime, 256);
CORVID_ABI_OFFSET(entvars_t, nextthink, 260);
CORVID_ABI_OFFSET(entvars_t, movetype, 264);
CORVID_ABI_OFFSET(entvars_t, solid, 268);
CORVID_ABI_OFFSET(entvars_t, skin, 272);
CORVID_ABI_OFFSET(entvars_t, body, 276);
CORVID_ABI_OFFSET(entvars_t, effects, 280);
CORVID_ABI_OFFSET(entvars_t, gravity, 284);
CORVID_ABI_OFFSET(entvars_t, friction, 288);
CORVID_ABI_OFFSET(entvars_t, light_level, 292);
CORVID_ABI_OFFSET(entvars_t, sequence, 296);
CORVID_ABI_OFFSET(entvars_t, gaitsequence, 300);
CORVID_ABI_OFFSET(entvars_t, frame, 304);
CORVID_ABI_OFFSET(entvars_t, animtime, 308);
CORVID_ABI_OFFSET(entvars_t, framerate, 312);
// controller and blending each take 4 bytes of the layout here, at 316 and 320, before scale at
// 324.
CORVID_ABI_OFFSET(entvars_t, controller, 316);
CORVID_ABI_OFFSET(entvars_t, blending, 320);
CORVID_ABI_OFFSET(entvars_t, scale, 324);
CORVID_ABI_OFFSET(entvars_t, rendermode, 328);
CORVID_ABI_OFFSET(entvars_t, renderamt, 332);
// rendercolor is a 12-byte vector from 336 to 347, so renderfx sits at 348.
CORVID_ABI_OFFSET(entvars_t, rendercolor, 336);
CORVID_ABI_OFFSET(entvars_t, renderfx, 348);
// health at 352 through deadflag at 368 step by 4.
CORVID_ABI_OFFSET(entvars_t, health, 352);
CORVID_ABI_OFFSET(entvars_t, frags, 356);
CORVID_ABI_OFFSET(entvars_t, weapons, 360);
CORVID_ABI_OFFSET(entvars_t, takedamage, 364);
CORVID_ABI_OFFSET(entvars_t, deadflag, 368);
// view_ofs is the next vector: 372 + 12 = 384 for button.
CORVID_ABI_OFFSET(entvars_t, view_ofs, 372);
CORVID_ABI_OFFSET(entvars_t, button, 384);
CORVID_ABI_OFFSET(entvars_t, impulse, 388);
// chain, dmg_inflictor, enemy, aiment, owner and groundentity are six 4-byte fields from 392 to
// 412.
CORVID_ABI_OFFSET(entvars_t, chain, 392);
CORVID_ABI_OFFSET(entvars_t, dmg_inflictor, 396);
CORVID_ABI_OFFSET(entvars_t, enemy, 400);
CORVID_ABI_OFFSET(entvars_t, aiment, 404);
CORVID_ABI_OFFSET(entvars_t, owner, 408);
CORVID_ABI_OFFSET(entvars_t, groundentity, 412);
CORVID_ABI_OFFSET(entvars_t, spawnflags, 416);
CORVID_ABI_OFFSET(entvars_t, flags, 420);
CORVID_ABI_OFFSET(entvars_t, colormap, 424);
// team at 428 and netname at 464 are the fields the lock code reads through VARS when it logs a
// locked command. A wrong offset here would read another field.
CORVID_ABI_OFFSET(entvars_t, team, 428);
CORVID_ABI_OFFSET(entvars_t, max_health, 432);
CORVID_ABI_OFFSET(entvars_t, teleport_time, 436);
CORVID_ABI_OFFSET(entvars_t, armortype, 440);
CORVID_ABI_OFFSET(entvars_t, armorvalue, 444);
CORVID_ABI_OFFSET(entvars_t, waterlevel, 448);
CORVID_ABI_OFFSET(entvars_t, watertype, 452);
// target, targetname, netname and message take 4 bytes each, from 456 to 468.
CORVID_ABI_OFFSET(entvars_t, target, 456);
CORVID_ABI_OFFSET(entvars_t, targetname, 460);
CORVID_ABI_OFFSET(entvars_t, netname, 464);
CORVID_ABI_OFFSET(entvars_t, message, 468);
CORVID_ABI_OFFSET(entvars_t, dmg_take, 472);
CORVID_ABI_OFFSET(entvars_t, dmg_save, 476);
CORVID_ABI_OFFSET(entvars_t, dmg, 480);
CORVID_ABI_OFFSET(entvars_t, dmgtime, 484);
// The four noise fields run from 488 to 500, then speed follows at 504.
CORVID_ABI_OFFSET(entvars_t, noise, 488);
CORVID_ABI_OFFSET(entvars_t, noise1, 492);
CORVID_ABI_OFFSET(entvars_t, noise2, 496);
CORVID_ABI_OFFSET(entvars_t, noise3, 500);
CORVID_ABI_OFFSET(entvars_t, speed, 504);
CORVID_ABI_OFFSET(entvars_t, air_finished, 508);
CORVID_ABI_OFFSET(entvars_t, pain_finished, 512);
CORVID_ABI_OFFSET(entvars_t, radsuit_finished, 516);
// pContainingEntity at 520 is one 4-byte pointer; playerclass follows at 524.
CORVID_ABI_OFFSET(entvars_t, pContainingEntity, 520);
// playerclass through groupinfo step by 4, from 524 to 576.
CORVID_ABI_OFFSET(entvars_t, playerclass, 524);
CORVID_ABI_OFFSET(entvars_t, maxspeed, 528);
CORVID_ABI_OFFSET(entvars_t, fov, 532);
CORVID_ABI_OFFSET(entvars_t, weaponanim, 536);
CORVID_ABI_OFFSET(entvars_t, pushmsec, 540);
CORVID_ABI_OFFSET(entvars_t, bInDuck, 544);
CORVID_ABI_OFFSET(entvars_t, flTimeStepSound, 548);
CORVID_ABI_OFFSET(entvars_t, flSwimTime, 552);
CORVID_ABI_OFFSET(entvars_t, flDuckTime, 556);
CORVID_ABI_OFFSET(entvars_t, iStepLeft, 560);
CORVID_ABI_OFFSET(entvars_t, flFallVelocity, 564);
CORVID_ABI_OFFSET(entvars_t, gamestate, 568);
CORVID_ABI_OFFSET(entvars_t, oldbuttons, 572);
CORVID_ABI_OFFSET(entvars_t, groupinfo, 576);
// Four user integers sit at 580 to 592, then four user floats at 596 to 608, 4 bytes each.
CORVID_ABI_OFFSET(entvars_t, iuser1, 580);
CORVID_ABI_OFFSET(entvars_t, iuser2, 584);
CORVID_ABI_OFFSET(entvars_t, iuser3, 588);
CORVID_ABI_OFFSET(entvars_t, iuser4, 592);
CORVID_ABI_OFFSET(entvars_t, fuser1, 596);
CORVID_ABI_OFFSET(entvars_t, fuser2, 600);
CORVID_ABI_OFFSET(entvars_t, fuser3, 604);
CORVID_ABI_OFFSET(entvars_t, fuser4, 608);
// The four user vectors are 12 bytes apart at 612, 624, 636 and 648; 648 + 12 = 660 for euser1.
CORVID_ABI_OFFSET(entvars_t, vuser1, 612);
CORVID_ABI_OFFSET(entvars_t, vuser2, 624);
CORVID_ABI_OFFSET(entvars_t, vuser3, 636);
CORVID_ABI_OFFSET(entvars_t, vuser4, 648);
// Four user pointers at 660 to 672 close the struct.
CORVID_ABI_OFFSET(entvars_t, euser1, 660);
CORVID_ABI_OFFSET(entvars_t, euser2, 664);
CORVID_ABI_OFFSET(entvars_t, euser3, 668);
CORVID_ABI_OFFSET(entvars_t, euser4, 672);

// 804 = 128 + 676: v, an entvars_t of the 676 bytes checked above, starts at 128 and is the last
// thing in edict_t.
CORVID_ABI_SIZE(edict_t, 804);
// free and serialnumber take 4 bytes each, so area starts at 8.
CORVID_ABI_OFFSET(edict_t, free, 0);
CORVID_ABI_OFFSET(edict_t, serialnumber, 4);
// area is a link_t; with the 8 bytes checked above, headnode lands at 8 + 8 = 16.
CORVID_ABI_OFFSET(edict_t, area, 8);
CORVID_ABI_OFFSET(edict_t, headnode, 16);
CORVID_ABI_OFFSET(edict_t, num_leafs, 20);
// leafnums covers the 96 bytes from 24 to 119.
CORVID_ABI_OFFSET(edict_t, leafnums, 24);
// freetime and pvPrivateData take 4 bytes each, at 120 and 124, which puts v at 128.
CORVID_ABI_OFFSET(edict_t, freetime, 120);
CORVID_ABI_OFFSET(edict_t, pvPrivateData, 124);
CORVID_ABI_OFFSET(edict_t, v, 128);

// Four 4-byte fields: three text pointers, then the handled flag at 12.
CORVID_ABI_SIZE(KeyValueData, 16);
CORVID_ABI_OFFSET(KeyValueData, szClassName, 0);
CORVID_ABI_OFFSET(KeyValueData, szKeyName, 4);
CORVID_ABI_OFFSET(KeyValueData, szValue, 8);
CORVID_ABI_OFFSET(KeyValueData, fHandled, 12);

// 56 bytes: the last field, iHitgroup at 52, plus 4.
CORVID_ABI_SIZE(TraceResult, 56);
// Four 4-byte flags at 0 to 12 and the fraction at 16 put the end-position vector at 20.
CORVID_ABI_OFFSET(TraceResult, fAllSolid, 0);
CORVID_ABI_OFFSET(TraceResult, fStartSolid, 4);
CORVID_ABI_OFFSET(TraceResult, fInOpen, 8);
CORVID_ABI_OFFSET(TraceResult, fInWater, 12);
CORVID_ABI_OFFSET(TraceResult, flFraction, 16);
CORVID_ABI_OFFSET(TraceResult, vecEndPos, 20);
// Here the plane distance at 32 comes before the normal at 36. pmplane_t and plane_t below do the
// reverse, with the normal at 0 and the distance at 12.
CORVID_ABI_OFFSET(TraceResult, flPlaneDist, 32);
CORVID_ABI_OFFSET(TraceResult, vecPlaneNormal, 36);
// vecPlaneNormal ends at 36 + 12 = 48, where pHit starts.
CORVID_ABI_OFFSET(TraceResult, pHit, 48);
CORVID_ABI_OFFSET(TraceResult, iHitgroup, 52);

// 52 bytes: impact_position at 40 is a 12-byte vector, and 40 + 12 = 52.
CORVID_ABI_SIZE(usercmd_t, 52);
// lerp_msec and msec take 2 bytes each, so viewangles starts at 4.
CORVID_ABI_OFFSET(usercmd_t, lerp_msec, 0);
CORVID_ABI_OFFSET(usercmd_t, msec, 2);
// viewangles takes 12 bytes, and the three moves take 4 bytes each, at 16, 20 and 24.
CORVID_ABI_OFFSET(usercmd_t, viewangles, 4);
CORVID_ABI_OFFSET(usercmd_t, forwardmove, 16);
CORVID_ABI_OFFSET(usercmd_t, sidemove, 20);
CORVID_ABI_OFFSET(usercmd_t, upmove, 24);
// lightlevel and buttons are 2 bytes each, at 28 and 30.
CORVID_ABI_OFFSET(usercmd_t, lightlevel, 28);
CORVID_ABI_OFFSET(usercmd_t, buttons, 30);
// impulse and weaponselect take one byte each, at 32 and 33. Nothing is checked at 34 and 35, and
// impact_index starts at the next 4-byte boundary, 36.
CORVID_ABI_OFFSET(usercmd_t, impulse, 32);
CORVID_ABI_OFFSET(usercmd_t, weaponselect, 33);
CORVID_ABI_OFFSET(usercmd_t, impact_index, 36);
CORVID_ABI_OFFSET(usercmd_t, impact_position, 40);

// 132 bytes: skyvec_z at 128 plus 4.
CORVID_ABI_SIZE(movevars_t, 132);
// Seventeen 4-byte fields, gravity to footsteps, put skyName at 17 × 4 = 68.
CORVID_ABI_OFFSET(movevars_t, gravity, 0);
CORVID_ABI_OFFSET(movevars_t, stopspeed, 4);
CORVID_ABI_OFFSET(movevars_t, maxspeed, 8);
CORVID_ABI_OFFSET(movevars_t, spectatormaxspeed, 12);
CORVID_ABI_OFFSET(movevars_t, accelerate, 16);
CORVID_ABI_OFFSET(movevars_t, airaccelerate, 20);
CORVID_ABI_OFFSET(movevars_t, wateraccelerate, 24);
CORVID_ABI_OFFSET(movevars_t, friction, 28);
CORVID_ABI_OFFSET(movevars_t, edgefriction, 32);
CORVID_ABI_OFFSET(movevars_t, waterfriction, 36);
CORVID_ABI_OFFSET(movevars_t, entgravity, 40);
CORVID_ABI_OFFSET(movevars_t, bounce, 44);
CORVID_ABI_OFFSET(movevars_t, stepsize, 48);
CORVID_ABI_OFFSET(movevars_t, maxvelocity, 52);
CORVID_ABI_OFFSET(movevars_t, zmax, 56);
CORVID_ABI_OFFSET(movevars_t, waveHeight, 60);
CORVID_ABI_OFFSET(movevars_t, footsteps, 64);
// skyName spans 32 bytes, 68 to 99, so rollangle is at 100.
CORVID_ABI_OFFSET(movevars_t, skyName, 68);
// From rollangle at 100 to skyvec_z at 128, every field is 4 bytes.
CORVID_ABI_OFFSET(movevars_t, rollangle, 100);
CORVID_ABI_OFFSET(movevars_t, rollspeed, 104);
CORVID_ABI_OFFSET(movevars_t, skycolor_r, 108);
CORVID_ABI_OFFSET(movevars_t, skycolor_g, 112);
CORVID_ABI_OFFSET(movevars_t, skycolor_b, 116);
CORVID_ABI_OFFSET(movevars_t, skyvec_x, 120);
CORVID_ABI_OFFSET(movevars_t, skyvec_y, 124);
CORVID_ABI_OFFSET(movevars_t, skyvec_z, 128);

// 224 bytes: vuser4 at 212 plus its 12.
CORVID_ABI_SIZE(physent_t, 224);
// name spans 32 bytes, 0 to 31, so player starts at 32.
CORVID_ABI_OFFSET(physent_t, name, 0);
CORVID_ABI_OFFSET(physent_t, player, 32);
// origin is a vector at 36, so model follows at 48.
CORVID_ABI_OFFSET(physent_t, origin, 36);
CORVID_ABI_OFFSET(physent_t, model, 48);
CORVID_ABI_OFFSET(physent_t, studiomodel, 52);
// mins and maxs are vectors at 56 and 68, and info sits at 80. angles, another vector, runs from
// 84 up to solid at 96.
CORVID_ABI_OFFSET(physent_t, mins, 56);
CORVID_ABI_OFFSET(physent_t, maxs, 68);
CORVID_ABI_OFFSET(physent_t, info, 80);
CORVID_ABI_OFFSET(physent_t, angles, 84);
CORVID_ABI_OFFSET(physent_t, solid, 96);
CORVID_ABI_OFFSET(physent_t, skin, 100);
CORVID_ABI_OFFSET(physent_t, rendermode, 104);
CORVID_ABI_OFFSET(physent_t, frame, 108);
CORVID_ABI_OFFSET(physent_t, sequence, 112);
// controller and blending take 4 bytes each, at 116 and 120, before movetype at 124.
CORVID_ABI_OFFSET(physent_t, controller, 116);
CORVID_ABI_OFFSET(physent_t, blending, 120);
CORVID_ABI_OFFSET(physent_t, movetype, 124);
CORVID_ABI_OFFSET(physent_t, takedamage, 128);
CORVID_ABI_OFFSET(physent_t, blooddecal, 132);
CORVID_ABI_OFFSET(physent_t, team, 136);
CORVID_ABI_OFFSET(physent_t, classnumber, 140);
// Four user integers and four user floats, 4 bytes each, run from 144 to 172.
CORVID_ABI_OFFSET(physent_t, iuser1, 144);
CORVID_ABI_OFFSET(physent_t, iuser2, 148);
CORVID_ABI_OFFSET(physent_t, iuser3, 152);
CORVID_ABI_OFFSET(physent_t, iuser4, 156);
CORVID_ABI_OFFSET(physent_t, fuser1, 160);
CORVID_ABI_OFFSET(physent_t, fuser2, 164);
CORVID_ABI_OFFSET(physent_t, fuser3, 168);
CORVID_ABI_OFFSET(physent_t, fuser4, 172);
// The four user vectors sit 12 apart from 176; 212 + 12 = 224, the struct's end.
CORVID_ABI_OFFSET(physent_t, vuser1, 176);
CORVID_ABI_OFFSET(physent_t, vuser2, 188);
CORVID_ABI_OFFSET(physent_t, vuser3, 200);
CORVID_ABI_OFFSET(physent_t, vuser4, 212);

// A 12-byte normal followed by the 4-byte distance gives 12 + 4 = 16.
CORVID_ABI_SIZE(pmplane_t, 16);
CORVID_ABI_OFFSET(pmplane_t, normal, 0);
CORVID_ABI_OFFSET(pmplane_t, dist, 12);

// 68 bytes: hitgroup at 64 plus 4.
CORVID_ABI_SIZE(pmtrace_t, 68);
CORVID_ABI_OFFSET(pmtrace_t, allsolid, 0);
CORVID_ABI_OFFSET(pmtrace_t, startsolid, 4);
CORVID_ABI_OFFSET(pmtrace_t, inopen, 8);
CORVID_ABI_OFFSET(pmtrace_t, inwater, 12);
CORVID_ABI_OFFSET(pmtrace_t, fraction, 16);
CORVID_ABI_OFFSET(pmtrace_t, endpos, 20);
// plane is an embedded pmplane_t of 16 bytes starting at 32, so ent lands at 48.
CORVID_ABI_OFFSET(pmtrace_t, plane, 32);
CORVID_ABI_OFFSET(pmtrace_t, ent, 48);
// deltavelocity is a vector, so 52 + 12 = 64 for hitgroup.
CORVID_ABI_OFFSET(pmtrace_t, deltavelocity, 52);
CORVID_ABI_OFFSET(pmtrace_t, hitgroup, 64);

// Same layout as pmplane_t: normal at 0 and distance at 12, 16 bytes in all.
CORVID_ABI_SIZE(plane_t, 16);
CORVID_ABI_OFFSET(plane_t, normal, 0);
CORVID_ABI_OFFSET(plane_t, dist, 12);

// Matches pmtrace_t up to ent at 48 but has no deltavelocity, so hitgroup sits at 52 and the size
// is 68 − 12 = 56.
CORVID_ABI_SIZE(trace_t, 56);
CORVID_ABI_OFFSET(trace_t, allsolid, 0);
CORVID_ABI_OFFSET(trace_t, startsolid, 4);
CORVID_ABI_OFFSET(trace_t, inopen, 8);
CORVID_ABI_OFFSET(trace_t, inwater, 12);
CORVID_ABI_OFFSET(trace_t, fraction, 16);
CORVID_ABI_OFFSET(trace_t, endpos, 20);
// plane is a plane_t of 16 bytes, from 32 to 47.
CORVID_ABI_OFFSET(trace_t, plane, 32);
CORVID_ABI_OFFSET(trace_t, ent, 48);
CORVID_ABI_OFFSET(trace_t, hitgroup, 52);

// 325068 bytes: the last function pointer, PM_TraceLineEx at 325064, plus 4.
CORVID_ABI_SIZE(playermove_t, 325068);
// Five 4-byte fields, player_index to frametime, occupy bytes 0 to 19.
CORVID_ABI_OFFSET(playermove_t, player_index, 0);
CORVID_ABI_OFFSET(playermove_t, server, 4);
CORVID_ABI_OFFSET(playermove_t, multiplayer, 8);
CORVID_ABI_OFFSET(playermove_t, time, 12);
CORVID_ABI_OFFSET(playermove_t, frametime, 16);
// Ten vectors, forward through view_ofs, follow 12 bytes apart from 20; 20 + 10 × 12 = 140 for
// flDuckTime.
CORVID_ABI_OFFSET(playermove_t, forward, 20);
CORVID_ABI_OFFSET(playermove_t, right, 32);
CORVID_ABI_OFFSET(playermove_t, up, 44);
CORVID_ABI_OFFSET(playermove_t, origin, 56);
CORVID_ABI_OFFSET(playermove_t, angles, 68);
CORVID_ABI_OFFSET(playermove_t, oldangles, 80);
CORVID_ABI_OFFSET(playermove_t, velocity, 92);
CORVID_ABI_OFFSET(playermove_t, movedir, 104);
CORVID_ABI_OFFSET(playermove_t, basevelocity, 116);
CORVID_ABI_OFFSET(playermove_t, view_ofs, 128);
CORVID_ABI_OFFSET(playermove_t, flDuckTime, 140);
CORVID_ABI_OFFSET(playermove_t, bInDuck, 144);
CORVID_ABI_OFFSET(playermove_t, flTimeStepSound, 148);
CORVID_ABI_OFFSET(playermove_t, iStepLeft, 152);
CORVID_ABI_OFFSET(playermove_t, flFallVelocity, 156);
// punchangle is a vector at 160, so flSwimTime falls at 172.
CORVID_ABI_OFFSET(playermove_t, punchangle, 160);
CORVID_ABI_OFFSET(playermove_t, flSwimTime, 172);
// From flSwimTime at 172, the fields step by 4 up to oldwaterlevel at 236.
CORVID_ABI_OFFSET(playermove_t, flNextPrimaryAttack, 176);
CORVID_ABI_OFFSET(playermove_t, effects, 180);
CORVID_ABI_OFFSET(playermove_t, flags, 184);
CORVID_ABI_OFFSET(playermove_t, usehull, 188);
CORVID_ABI_OFFSET(playermove_t, gravity, 192);
CORVID_ABI_OFFSET(playermove_t, friction, 196);
CORVID_ABI_OFFSET(playermove_t, oldbuttons, 200);
CORVID_ABI_OFFSET(playermove_t, waterjumptime, 204);
CORVID_ABI_OFFSET(playermove_t, dead, 208);
CORVID_ABI_OFFSET(playermove_t, deadflag, 212);
CORVID_ABI_OFFSET(playermove_t, spectator, 216);
CORVID_ABI_OFFSET(playermove_t, movetype, 220);
CORVID_ABI_OFFSET(playermove_t, onground, 224);
CORVID_ABI_OFFSET(playermove_t, waterlevel, 228);
CORVID_ABI_OFFSET(playermove_t, watertype, 232);
CORVID_ABI_OFFSET(playermove_t, oldwaterlevel, 236);
// sztexturename spans the 256 bytes from 240 to 495.
CORVID_ABI_OFFSET(playermove_t, sztexturename, 240);
// chtexturetype takes 4 bytes of the layout, 496 to 499, before maxspeed at 500.
CORVID_ABI_OFFSET(playermove_t, chtexturetype, 496);
CORVID_ABI_OFFSET(playermove_t, maxspeed, 500);
CORVID_ABI_OFFSET(playermove_t, clientmaxspeed, 504);
// The user integers sit at 508 to 520 and the user floats at 524 to 536, 4 bytes each.
CORVID_ABI_OFFSET(playermove_t, iuser1, 508);
CORVID_ABI_OFFSET(playermove_t, iuser2, 512);
CORVID_ABI_OFFSET(playermove_t, iuser3, 516);
CORVID_ABI_OFFSET(playermove_t, iuser4, 520);
CORVID_ABI_OFFSET(playermove_t, fuser1, 524);
CORVID_ABI_OFFSET(playermove_t, fuser2, 528);
CORVID_ABI_OFFSET(playermove_t, fuser3, 532);
CORVID_ABI_OFFSET(playermove_t, fuser4, 536);
// The user vectors step by 12 from 540; 576 + 12 = 588 for numphysent.
CORVID_ABI_OFFSET(playermove_t, vuser1, 540);
CORVID_ABI_OFFSET(playermove_t, vuser2, 552);
CORVID_ABI_OFFSET(playermove_t, vuser3, 564);
CORVID_ABI_OFFSET(playermove_t, vuser4, 576);
CORVID_ABI_OFFSET(playermove_t, numphysent, 588);
// The 134400 bytes from physents at 592 to nummoveent at 134992 are exactly 600 times the 224-byte
// physent_t checked above.
CORVID_ABI_OFFSET(playermove_t, physents, 592);
CORVID_ABI_OFFSET(playermove_t, nummoveent, 134992);
// From moveents at 134996 to numvisent at 149332 lie 14336 bytes, which is 64 times 224.
CORVID_ABI_OFFSET(playermove_t, moveents, 134996);
CORVID_ABI_OFFSET(playermove_t, numvisent, 149332);
// From visents at 149336 to cmd at 283736 is again 134400 bytes, room for 600 physent_t entries.
CORVID_ABI_OFFSET(playermove_t, visents, 149336);
// cmd is an embedded usercmd_t: 283736 + 52 = 283788, where numtouch sits.
CORVID_ABI_OFFSET(playermove_t, cmd, 283736);
CORVID_ABI_OFFSET(playermove_t, numtouch, 283788);
// touchindex to physinfo spans 324592 − 283792 = 40800 bytes, which is 600 times the 68-byte
// pmtrace_t checked above.
CORVID_ABI_OFFSET(playermove_t, touchindex, 283792);
// physinfo covers 256 bytes, from 324592 to 324847.
CORVID_ABI_OFFSET(playermove_t, physinfo, 324592);
// movevars takes only 4 bytes before player_mins at 324852. That is far less than the 132-byte
// movevars_t, so the struct itself is not embedded here.
CORVID_ABI_OFFSET(playermove_t, movevars, 324848);
// player_mins and player_maxs each span 48 bytes, four 12-byte vectors: 324852 + 48 = 324900, and
// 324900 + 48 = 324948.
CORVID_ABI_OFFSET(playermove_t, player_mins, 324852);
CORVID_ABI_OFFSET(playermove_t, player_maxs, 324900);
// From here, thirty 4-byte fields run from 324948 to 325064, with runfuncs among them. A missing
// or extra field would shift every later offset by 4.
CORVID_ABI_OFFSET(playermove_t, PM_Info_ValueForKey, 324948);
CORVID_ABI_OFFSET(playermove_t, PM_Particle, 324952);
CORVID_ABI_OFFSET(playermove_t, PM_TestPlayerPosition, 324956);
CORVID_ABI_OFFSET(playermove_t, Con_NPrintf, 324960);
CORVID_ABI_OFFSET(playermove_t, Con_DPrintf, 324964);
CORVID_ABI_OFFSET(playermove_t, Con_Printf, 324968);
CORVID_ABI_OFFSET(playermove_t, Sys_FloatTime, 324972);
CORVID_ABI_OFFSET(playermove_t, PM_StuckTouch, 324976);
CORVID_ABI_OFFSET(playermove_t, PM_PointContents, 324980);
CORVID_ABI_OFFSET(playermove_t, PM_TruePointContents, 324984);
CORVID_ABI_OFFSET(playermove_t, PM_HullPointContents, 324988);
CORVID_ABI_OFFSET(playermove_t, PM_PlayerTrace, 324992);
CORVID_ABI_OFFSET(playermove_t, PM_TraceLine, 324996);
CORVID_ABI_OFFSET(playermove_t, RandomLong, 325000);
CORVID_ABI_OFFSET(playermove_t, RandomFloat, 325004);
CORVID_ABI_OFFSET(playermove_t, PM_GetModelType, 325008);
CORVID_ABI_OFFSET(playermove_t, PM_GetModelBounds, 325012);
CORVID_ABI_OFFSET(playermove_t, PM_HullForBsp, 325016);
CORVID_ABI_OFFSET(playermove_t, PM_TraceModel, 325020);
CORVID_ABI_OFFSET(playermove_t, COM_FileSize, 325024);
CORVID_ABI_OFFSET(playermove_t, COM_LoadFile, 325028);
CORVID_ABI_OFFSET(playermove_t, COM_FreeFile, 325032);
CORVID_ABI_OFFSET(playermove_t, memfgets, 325036);
// runfuncs sits between the function pointers and is checked like them, at 325040.
CORVID_ABI_OFFSET(playermove_t, runfuncs, 325040);
CORVID_ABI_OFFSET(playermove_t, PM_PlaySound, 325044);
CORVID_ABI_OFFSET(playermove_t, PM_TraceTexture, 325048);
CORVID_ABI_OFFSET(playermove_t, PM_PlaybackEventFull, 325052);
CORVID_ABI_OFFSET(playermove_t, PM_PlayerTraceEx, 325056);
CORVID_ABI_OFFSET(playermove_t, PM_TestPlayerPositionEx, 325060);
CORVID_ABI_OFFSET(playermove_t, PM_TraceLineEx, 325064);

// Five 4-byte fields: the name and string pointers, flags, value, and next at 16.
CORVID_ABI_SIZE(cvar_t, 20);
CORVID_ABI_OFFSET(cvar_t, name, 0);
CORVID_ABI_OFFSET(cvar_t, string, 4);
CORVID_ABI_OFFSET(cvar_t, flags, 8);
CORVID_ABI_OFFSET(cvar_t, value, 12);
CORVID_ABI_OFFSET(cvar_t, next, 16);

// 40 bytes: channel at 36 plus 4.
CORVID_ABI_SIZE(hudtextparms_t, 40);
CORVID_ABI_OFFSET(hudtextparms_t, x, 0);
CORVID_ABI_OFFSET(hudtextparms_t, y, 4);
// x, y and effect take 4 bytes each, so the colour bytes start at 12.
CORVID_ABI_OFFSET(hudtextparms_t, effect, 8);
// Eight one-byte colour fields, r1 to a2, fill bytes 12 to 19.
CORVID_ABI_OFFSET(hudtextparms_t, r1, 12);
CORVID_ABI_OFFSET(hudtextparms_t, g1, 13);
CORVID_ABI_OFFSET(hudtextparms_t, b1, 14);
CORVID_ABI_OFFSET(hudtextparms_t, a1, 15);
CORVID_ABI_OFFSET(hudtextparms_t, r2, 16);
CORVID_ABI_OFFSET(hudtextparms_t, g2, 17);
CORVID_ABI_OFFSET(hudtextparms_t, b2, 18);
CORVID_ABI_OFFSET(hudtextparms_t, a2, 19);
// Four 4-byte times run from 20 to 32, then channel sits at 36.
CORVID_ABI_OFFSET(hudtextparms_t, fadeinTime, 20);
CORVID_ABI_OFFSET(hudtextparms_t, fadeoutTime, 24);
CORVID_ABI_OFFSET(hudtextparms_t, holdTime, 28);
CORVID_ABI_OFFSET(hudtextparms_t, fxTime, 32);
CORVID_ABI_OFFSET(hudtextparms_t, channel, 36);

// Nine 4-byte fields: 9 × 4 = 36.
CORVID_ABI_SIZE(plugin_info_t, 36);
CORVID_ABI_OFFSET(plugin_info_t, ifvers, 0);
CORVID_ABI_OFFSET(plugin_info_t, name, 4);
CORVID_ABI_OFFSET(plugin_info_t, version, 8);
CORVID_ABI_OFFSET(plugin_info_t, date, 12);
CORVID_ABI_OFFSET(plugin_info_t, author, 16);
CORVID_ABI_OFFSET(plugin_info_t, url, 20);
CORVID_ABI_OFFSET(plugin_info_t, logtag, 24);
// loadable and unloadable take 4 bytes each, at 28 and 32.
CORVID_ABI_OFFSET(plugin_info_t, loadable, 28);
CORVID_ABI_OFFSET(plugin_info_t, unloadable, 32);

// Five 4-byte fields: 5 × 4 = 20.
CORVID_ABI_SIZE(meta_globals_t, 20);
CORVID_ABI_OFFSET(meta_globals_t, mres, 0);
CORVID_ABI_OFFSET(meta_globals_t, prev_mres, 4);
CORVID_ABI_OFFSET(meta_globals_t, status, 8);
CORVID_ABI_OFFSET(meta_globals_t, orig_ret, 12);
CORVID_ABI_OFFSET(meta_globals_t, override_ret, 16);

// Two table pointers of 4 bytes each.
CORVID_ABI_SIZE(gamedll_funcs_t, 8);
CORVID_ABI_OFFSET(gamedll_funcs_t, dllapi_table, 0);
CORVID_ABI_OFFSET(gamedll_funcs_t, newapi_table, 4);

// 158 slots of 4 bytes: 158 × 4 = 632, and slot n sits at 4n.
CORVID_ABI_SIZE(enginefuncs_t, 632);
// pfnPrecacheModel is among the members ApplyConsistencyChecks calls by name on g_engfuncs,
// together with pfnPrecacheGeneric and pfnForceUnmodified further down.
CORVID_ABI_OFFSET(enginefuncs_t, pfnPrecacheModel, 0);                       // slot 0
CORVID_ABI_OFFSET(enginefuncs_t, pfnPrecacheSound, 4);                       // slot 1
CORVID_ABI_OFFSET(enginefuncs_t, pfnSetModel, 8);                            // slot 2
CORVID_ABI_OFFSET(enginefuncs_t, pfnModelIndex, 12);                         // slot 3
CORVID_ABI_OFFSET(enginefuncs_t, pfnModelFrames, 16);                        // slot 4
CORVID_ABI_OFFSET(enginefuncs_t, pfnSetSize, 20);                            // slot 5
CORVID_ABI_OFFSET(enginefuncs_t, pfnChangeLevel, 24);                        // slot 6
CORVID_ABI_OFFSET(enginefuncs_t, pfnGetSpawnParms, 28);                      // slot 7
CORVID_ABI_OFFSET(enginefuncs_t, pfnSaveSpawnParms, 32);                     // slot 8
CORVID_ABI_OFFSET(enginefuncs_t, pfnVecToYaw, 36);                           // slot 9
CORVID_ABI_OFFSET(enginefuncs_t, pfnVecToAngles, 40);                        // slot 10
CORVID_ABI_OFFSET(enginefuncs_t, pfnMoveToOrigin, 44);                       // slot 11
CORVID_ABI_OFFSET(enginefuncs_t, pfnChangeYaw, 48);                          // slot 12
CORVID_ABI_OFFSET(enginefuncs_t, pfnChangePitch, 52);                        // slot 13
CORVID_ABI_OFFSET(enginefuncs_t, pfnFindEntityByString, 56);                 // slot 14
CORVID_ABI_OFFSET(enginefuncs_t, pfnGetEntityIllum, 60);                     // slot 15
CORVID_ABI_OFFSET(enginefuncs_t, pfnFindEntityInSphere, 64);                 // slot 16
CORVID_ABI_OFFSET(enginefuncs_t, pfnFindClientInPVS, 68);                    // slot 17
CORVID_ABI_OFFSET(enginefuncs_t, pfnEntitiesInPVS, 72);                      // slot 18
CORVID_ABI_OFFSET(enginefuncs_t, pfnMakeVectors, 76);                        // slot 19
CORVID_ABI_OFFSET(enginefuncs_t, pfnAngleVectors, 80);                       // slot 20
CORVID_ABI_OFFSET(enginefuncs_t, pfnCreateEntity, 84);                       // slot 21
CORVID_ABI_OFFSET(enginefuncs_t, pfnRemoveEntity, 88);                       // slot 22
CORVID_ABI_OFFSET(enginefuncs_t, pfnCreateNamedEntity, 92);                  // slot 23
CORVID_ABI_OFFSET(enginefuncs_t, pfnMakeStatic, 96);                         // slot 24
CORVID_ABI_OFFSET(enginefuncs_t, pfnEntIsOnFloor, 100);                      // slot 25
CORVID_ABI_OFFSET(enginefuncs_t, pfnDropToFloor, 104);                       // slot 26
CORVID_ABI_OFFSET(enginefuncs_t, pfnWalkMove, 108);                          // slot 27
CORVID_ABI_OFFSET(enginefuncs_t, pfnSetOrigin, 112);                         // slot 28
CORVID_ABI_OFFSET(enginefuncs_t, pfnEmitSound, 116);                         // slot 29
CORVID_ABI_OFFSET(enginefuncs_t, pfnEmitAmbientSound, 120);                  // slot 30
CORVID_ABI_OFFSET(enginefuncs_t, pfnTraceLine, 124);                         // slot 31
CORVID_ABI_OFFSET(enginefuncs_t, pfnTraceToss, 128);                         // slot 32
CORVID_ABI_OFFSET(enginefuncs_t, pfnTraceMonsterHull, 132);                  // slot 33
CORVID_ABI_OFFSET(enginefuncs_t, pfnTraceHull, 136);                         // slot 34
CORVID_ABI_OFFSET(enginefuncs_t, pfnTraceModel, 140);                        // slot 35
CORVID_ABI_OFFSET(enginefuncs_t, pfnTraceTexture, 144);                      // slot 36
CORVID_ABI_OFFSET(enginefuncs_t, pfnTraceSphere, 148);                       // slot 37
CORVID_ABI_OFFSET(enginefuncs_t, pfnGetAimVector, 152);                      // slot 38
CORVID_ABI_OFFSET(enginefuncs_t, pfnServerCommand, 156);                     // slot 39
CORVID_ABI_OFFSET(enginefuncs_t, pfnServerExecute, 160);                     // slot 40
// Example: pfnClientCommand is slot 41, so 41 × 4 = 164. EnforceLocksOnConnect pushes the forced
// values and aliases through it.
CORVID_ABI_OFFSET(enginefuncs_t, pfnClientCommand, 164);                     // slot 41
CORVID_ABI_OFFSET(enginefuncs_t, pfnParticleEffect, 168);                    // slot 42
CORVID_ABI_OFFSET(enginefuncs_t, pfnLightStyle, 172);                        // slot 43
CORVID_ABI_OFFSET(enginefuncs_t, pfnDecalIndex, 176);                        // slot 44
CORVID_ABI_OFFSET(enginefuncs_t, pfnPointContents, 180);                     // slot 45
CORVID_ABI_OFFSET(enginefuncs_t, pfnMessageBegin, 184);                      // slot 46
CORVID_ABI_OFFSET(enginefuncs_t, pfnMessageEnd, 188);                        // slot 47
CORVID_ABI_OFFSET(enginefuncs_t, pfnWriteByte, 192);                         // slot 48
CORVID_ABI_OFFSET(enginefuncs_t, pfnWriteChar, 196);                         // slot 49
CORVID_ABI_OFFSET(enginefuncs_t, pfnWriteShort, 200);                        // slot 50
CORVID_ABI_OFFSET(enginefuncs_t, pfnWriteLong, 204);                         // slot 51
CORVID_ABI_OFFSET(enginefuncs_t, pfnWriteAngle, 208);                        // slot 52
CORVID_ABI_OFFSET(enginefuncs_t, pfnWriteCoord, 212);                        // slot 53
CORVID_ABI_OFFSET(enginefuncs_t, pfnWriteString, 216);                       // slot 54
CORVID_ABI_OFFSET(enginefuncs_t, pfnWriteEntity, 220);                       // slot 55
CORVID_ABI_OFFSET(enginefuncs_t, pfnCVarRegister, 224);                      // slot 56
CORVID_ABI_OFFSET(enginefuncs_t, pfnCVarGetFloat, 228);                      // slot 57
CORVID_ABI_OFFSET(enginefuncs_t, pfnCVarGetString, 232);                     // slot 58
CORVID_ABI_OFFSET(enginefuncs_t, pfnCVarSetFloat, 236);                      // slot 59
CORVID_ABI_OFFSET(enginefuncs_t, pfnCVarSetString, 240);                     // slot 60
CORVID_ABI_OFFSET(enginefuncs_t, pfnAlertMessage, 244);                      // slot 61
CORVID_ABI_OFFSET(enginefuncs_t, pfnEngineFprintf, 248);                     // slot 62
CORVID_ABI_OFFSET(enginefuncs_t, pfnPvAllocEntPrivateData, 252);             // slot 63
CORVID_ABI_OFFSET(enginefuncs_t, pfnPvEntPrivateData, 256);                  // slot 64
CORVID_ABI_OFFSET(enginefuncs_t, pfnFreeEntPrivateData, 260);                // slot 65
CORVID_ABI_OFFSET(enginefuncs_t, pfnSzFromIndex, 264);                       // slot 66
CORVID_ABI_OFFSET(enginefuncs_t, pfnAllocString, 268);                       // slot 67
CORVID_ABI_OFFSET(enginefuncs_t, pfnGetVarsOfEnt, 272);                      // slot 68
CORVID_ABI_OFFSET(enginefuncs_t, pfnPEntityOfEntOffset, 276);                // slot 69
CORVID_ABI_OFFSET(enginefuncs_t, pfnEntOffsetOfPEntity, 280);                // slot 70
CORVID_ABI_OFFSET(enginefuncs_t, pfnIndexOfEdict, 284);                      // slot 71
CORVID_ABI_OFFSET(enginefuncs_t, pfnPEntityOfEntIndex, 288);                 // slot 72
CORVID_ABI_OFFSET(enginefuncs_t, pfnFindEntityByVars, 292);                  // slot 73
CORVID_ABI_OFFSET(enginefuncs_t, pfnGetModelPtr, 296);                       // slot 74
CORVID_ABI_OFFSET(enginefuncs_t, pfnRegUserMsg, 300);                        // slot 75
CORVID_ABI_OFFSET(enginefuncs_t, pfnAnimationAutomove, 304);                 // slot 76
CORVID_ABI_OFFSET(enginefuncs_t, pfnGetBonePosition, 308);                   // slot 77
CORVID_ABI_OFFSET(enginefuncs_t, pfnFunctionFromName, 312);                  // slot 78
CORVID_ABI_OFFSET(enginefuncs_t, pfnNameForFunction, 316);                   // slot 79
// pfnClientPrintf at 320 is the call ShowLocks's printer makes for each print.
CORVID_ABI_OFFSET(enginefuncs_t, pfnClientPrintf, 320);                      // slot 80
CORVID_ABI_OFFSET(enginefuncs_t, pfnServerPrint, 324);                       // slot 81
CORVID_ABI_OFFSET(enginefuncs_t, pfnCmd_Args, 328);                          // slot 82
// pfnCmd_Argv and pfnCmd_Argc, at 332 and 336, give the command handlers their arguments.
CORVID_ABI_OFFSET(enginefuncs_t, pfnCmd_Argv, 332);                          // slot 83
CORVID_ABI_OFFSET(enginefuncs_t, pfnCmd_Argc, 336);                          // slot 84
CORVID_ABI_OFFSET(enginefuncs_t, pfnGetAttachment, 340);                     // slot 85
CORVID_ABI_OFFSET(enginefuncs_t, pfnCRC32_Init, 344);                        // slot 86
CORVID_ABI_OFFSET(enginefuncs_t, pfnCRC32_ProcessBuffer, 348);               // slot 87
CORVID_ABI_OFFSET(enginefuncs_t, pfnCRC32_ProcessByte, 352);                 // slot 88
CORVID_ABI_OFFSET(enginefuncs_t, pfnCRC32_Final, 356);                       // slot 89
CORVID_ABI_OFFSET(enginefuncs_t, pfnRandomLong, 360);                        // slot 90
CORVID_ABI_OFFSET(enginefuncs_t, pfnRandomFloat, 364);                       // slot 91
CORVID_ABI_OFFSET(enginefuncs_t, pfnSetView, 368);                           // slot 92
CORVID_ABI_OFFSET(enginefuncs_t, pfnTime, 372);                              // slot 93
CORVID_ABI_OFFSET(enginefuncs_t, pfnCrosshairAngle, 376);                    // slot 94
CORVID_ABI_OFFSET(enginefuncs_t, pfnLoadFileForMe, 380);                     // slot 95
CORVID_ABI_OFFSET(enginefuncs_t, pfnFreeFile, 384);                          // slot 96
CORVID_ABI_OFFSET(enginefuncs_t, pfnEndSection, 388);                        // slot 97
CORVID_ABI_OFFSET(enginefuncs_t, pfnCompareFileTime, 392);                   // slot 98
CORVID_ABI_OFFSET(enginefuncs_t, pfnGetGameDir, 396);                        // slot 99
CORVID_ABI_OFFSET(enginefuncs_t, pfnCvar_RegisterVariable, 400);             // slot 100
CORVID_ABI_OFFSET(enginefuncs_t, pfnFadeClientVolume, 404);                  // slot 101
CORVID_ABI_OFFSET(enginefuncs_t, pfnSetClientMaxspeed, 408);                 // slot 102
CORVID_ABI_OFFSET(enginefuncs_t, pfnCreateFakeClient, 412);                  // slot 103
CORVID_ABI_OFFSET(enginefuncs_t, pfnRunPlayerMove, 416);                     // slot 104
CORVID_ABI_OFFSET(enginefuncs_t, pfnNumberOfEntities, 420);                  // slot 105
CORVID_ABI_OFFSET(enginefuncs_t, pfnGetInfoKeyBuffer, 424);                  // slot 106
CORVID_ABI_OFFSET(enginefuncs_t, pfnInfoKeyValue, 428);                      // slot 107
CORVID_ABI_OFFSET(enginefuncs_t, pfnSetKeyValue, 432);                       // slot 108
CORVID_ABI_OFFSET(enginefuncs_t, pfnSetClientKeyValue, 436);                 // slot 109
CORVID_ABI_OFFSET(enginefuncs_t, pfnIsMapValid, 440);                        // slot 110
CORVID_ABI_OFFSET(enginefuncs_t, pfnStaticDecal, 444);                       // slot 111
// pfnPrecacheGeneric at 112 × 4 = 448 precaches the consistency files that are not models or
// sprites.
CORVID_ABI_OFFSET(enginefuncs_t, pfnPrecacheGeneric, 448);                   // slot 112
CORVID_ABI_OFFSET(enginefuncs_t, pfnGetPlayerUserId, 452);                   // slot 113
CORVID_ABI_OFFSET(enginefuncs_t, pfnBuildSoundMsg, 456);                     // slot 114
CORVID_ABI_OFFSET(enginefuncs_t, pfnIsDedicatedServer, 460);                 // slot 115
CORVID_ABI_OFFSET(enginefuncs_t, pfnCVarGetPointer, 464);                    // slot 116
CORVID_ABI_OFFSET(enginefuncs_t, pfnGetPlayerWONId, 468);                    // slot 117
CORVID_ABI_OFFSET(enginefuncs_t, pfnInfo_RemoveKey, 472);                    // slot 118
CORVID_ABI_OFFSET(enginefuncs_t, pfnGetPhysicsKeyValue, 476);                // slot 119
CORVID_ABI_OFFSET(enginefuncs_t, pfnSetPhysicsKeyValue, 480);                // slot 120
CORVID_ABI_OFFSET(enginefuncs_t, pfnGetPhysicsInfoString, 484);              // slot 121
CORVID_ABI_OFFSET(enginefuncs_t, pfnPrecacheEvent, 488);                     // slot 122
CORVID_ABI_OFFSET(enginefuncs_t, pfnPlaybackEvent, 492);                     // slot 123
CORVID_ABI_OFFSET(enginefuncs_t, pfnSetFatPVS, 496);                         // slot 124
CORVID_ABI_OFFSET(enginefuncs_t, pfnSetFatPAS, 500);                         // slot 125
CORVID_ABI_OFFSET(enginefuncs_t, pfnCheckVisibility, 504);                   // slot 126
CORVID_ABI_OFFSET(enginefuncs_t, pfnDeltaSetField, 508);                     // slot 127
CORVID_ABI_OFFSET(enginefuncs_t, pfnDeltaUnsetField, 512);                   // slot 128
CORVID_ABI_OFFSET(enginefuncs_t, pfnDeltaAddEncoder, 516);                   // slot 129
CORVID_ABI_OFFSET(enginefuncs_t, pfnGetCurrentPlayer, 520);                  // slot 130
CORVID_ABI_OFFSET(enginefuncs_t, pfnCanSkipPlayer, 524);                     // slot 131
CORVID_ABI_OFFSET(enginefuncs_t, pfnDeltaFindField, 528);                    // slot 132
CORVID_ABI_OFFSET(enginefuncs_t, pfnDeltaSetFieldByIndex, 532);              // slot 133
CORVID_ABI_OFFSET(enginefuncs_t, pfnDeltaUnsetFieldByIndex, 536);            // slot 134
CORVID_ABI_OFFSET(enginefuncs_t, pfnSetGroupMask, 540);                      // slot 135
CORVID_ABI_OFFSET(enginefuncs_t, pfnCreateInstancedBaseline, 544);           // slot 136
CORVID_ABI_OFFSET(enginefuncs_t, pfnCvar_DirectSet, 548);                    // slot 137
// pfnForceUnmodified at 138 × 4 = 552 is the call that has the engine demand an exact copy of each
// precached consistency file.
CORVID_ABI_OFFSET(enginefuncs_t, pfnForceUnmodified, 552);                   // slot 138
CORVID_ABI_OFFSET(enginefuncs_t, pfnGetPlayerStats, 556);                    // slot 139
CORVID_ABI_OFFSET(enginefuncs_t, pfnAddServerCommand, 560);                  // slot 140
CORVID_ABI_OFFSET(enginefuncs_t, pfnVoice_GetClientListening, 564);          // slot 141
CORVID_ABI_OFFSET(enginefuncs_t, pfnVoice_SetClientListening, 568);          // slot 142
CORVID_ABI_OFFSET(enginefuncs_t, pfnGetPlayerAuthId, 572);                   // slot 143
CORVID_ABI_OFFSET(enginefuncs_t, pfnSequenceGet, 576);                       // slot 144
CORVID_ABI_OFFSET(enginefuncs_t, pfnSequencePickSentence, 580);              // slot 145
CORVID_ABI_OFFSET(enginefuncs_t, pfnGetFileSize, 584);                       // slot 146
CORVID_ABI_OFFSET(enginefuncs_t, pfnGetApproxWavePlayLen, 588);              // slot 147
CORVID_ABI_OFFSET(enginefuncs_t, pfnIsCareerMatch, 592);                     // slot 148
CORVID_ABI_OFFSET(enginefuncs_t, pfnGetLocalizedStringLength, 596);          // slot 149
CORVID_ABI_OFFSET(enginefuncs_t, pfnRegisterTutorMessageShown, 600);         // slot 150
CORVID_ABI_OFFSET(enginefuncs_t, pfnGetTimesTutorMessageShown, 604);         // slot 151
CORVID_ABI_OFFSET(enginefuncs_t, pfnProcessTutorMessageDecayBuffer, 608);    // slot 152
CORVID_ABI_OFFSET(enginefuncs_t, pfnConstructTutorMessageDecayBuffer, 612);  // slot 153
CORVID_ABI_OFFSET(enginefuncs_t, pfnResetTutorMessageDecayData, 616);        // slot 154
CORVID_ABI_OFFSET(enginefuncs_t, pfnQueryClientCvarValue, 620);              // slot 155
CORVID_ABI_OFFSET(enginefuncs_t, pfnQueryClientCvarValue2, 624);             // slot 156
// The last slot, at 157 × 4 = 628, plus 4 gives the 632 bytes checked above.
CORVID_ABI_OFFSET(enginefuncs_t, pfnEngCheckParm, 628);                      // slot 157

// 50 slots of 4 bytes: 50 × 4 = 200.
CORVID_ABI_SIZE(DLL_FUNCTIONS, 200);
CORVID_ABI_OFFSET(DLL_FUNCTIONS, pfnGameInit, 0);                    // slot 0
CORVID_ABI_OFFSET(DLL_FUNCTIONS, pfnSpawn, 4);                       // slot 1
CORVID_ABI_OFFSET(DLL_FUNCTIONS, pfnThink, 8);                       // slot 2
CORVID_ABI_OFFSET(DLL_FUNCTIONS, pfnUse, 12);                        // slot 3
CORVID_ABI_OFFSET(DLL_FUNCTIONS, pfnTouch, 16);                      // slot 4
CORVID_ABI_OFFSET(DLL_FUNCTIONS, pfnBlocked, 20);                    // slot 5
CORVID_ABI_OFFSET(DLL_FUNCTIONS, pfnKeyValue, 24);                   // slot 6
CORVID_ABI_OFFSET(DLL_FUNCTIONS, pfnSave, 28);                       // slot 7
CORVID_ABI_OFFSET(DLL_FUNCTIONS, pfnRestore, 32);                    // slot 8
CORVID_ABI_OFFSET(DLL_FUNCTIONS, pfnSetAbsBox, 36);                  // slot 9
CORVID_ABI_OFFSET(DLL_FUNCTIONS, pfnSaveWriteFields, 40);            // slot 10
CORVID_ABI_OFFSET(DLL_FUNCTIONS, pfnSaveReadFields, 44);             // slot 11
CORVID_ABI_OFFSET(DLL_FUNCTIONS, pfnSaveGlobalState, 48);            // slot 12
CORVID_ABI_OFFSET(DLL_FUNCTIONS, pfnRestoreGlobalState, 52);         // slot 13
CORVID_ABI_OFFSET(DLL_FUNCTIONS, pfnResetGlobalState, 56);           // slot 14
CORVID_ABI_OFFSET(DLL_FUNCTIONS, pfnClientConnect, 60);              // slot 15
CORVID_ABI_OFFSET(DLL_FUNCTIONS, pfnClientDisconnect, 64);           // slot 16
CORVID_ABI_OFFSET(DLL_FUNCTIONS, pfnClientKill, 68);                 // slot 17
CORVID_ABI_OFFSET(DLL_FUNCTIONS, pfnClientPutInServer, 72);          // slot 18
// This pfnClientCommand is the game-side hook, slot 19 at 76, distinct from the engine's slot 41.
CORVID_ABI_OFFSET(DLL_FUNCTIONS, pfnClientCommand, 76);              // slot 19
CORVID_ABI_OFFSET(DLL_FUNCTIONS, pfnClientUserInfoChanged, 80);      // slot 20
CORVID_ABI_OFFSET(DLL_FUNCTIONS, pfnServerActivate, 84);             // slot 21
CORVID_ABI_OFFSET(DLL_FUNCTIONS, pfnServerDeactivate, 88);           // slot 22
CORVID_ABI_OFFSET(DLL_FUNCTIONS, pfnPlayerPreThink, 92);             // slot 23
CORVID_ABI_OFFSET(DLL_FUNCTIONS, pfnPlayerPostThink, 96);            // slot 24
CORVID_ABI_OFFSET(DLL_FUNCTIONS, pfnStartFrame, 100);                // slot 25
CORVID_ABI_OFFSET(DLL_FUNCTIONS, pfnParmsNewLevel, 104);             // slot 26
CORVID_ABI_OFFSET(DLL_FUNCTIONS, pfnParmsChangeLevel, 108);          // slot 27
CORVID_ABI_OFFSET(DLL_FUNCTIONS, pfnGetGameDescription, 112);        // slot 28
CORVID_ABI_OFFSET(DLL_FUNCTIONS, pfnPlayerCustomization, 116);       // slot 29
CORVID_ABI_OFFSET(DLL_FUNCTIONS, pfnSpectatorConnect, 120);          // slot 30
CORVID_ABI_OFFSET(DLL_FUNCTIONS, pfnSpectatorDisconnect, 124);       // slot 31
CORVID_ABI_OFFSET(DLL_FUNCTIONS, pfnSpectatorThink, 128);            // slot 32
CORVID_ABI_OFFSET(DLL_FUNCTIONS, pfnSys_Error, 132);                 // slot 33
CORVID_ABI_OFFSET(DLL_FUNCTIONS, pfnPM_Move, 136);                   // slot 34
CORVID_ABI_OFFSET(DLL_FUNCTIONS, pfnPM_Init, 140);                   // slot 35
CORVID_ABI_OFFSET(DLL_FUNCTIONS, pfnPM_FindTextureType, 144);        // slot 36
CORVID_ABI_OFFSET(DLL_FUNCTIONS, pfnSetupVisibility, 148);           // slot 37
CORVID_ABI_OFFSET(DLL_FUNCTIONS, pfnUpdateClientData, 152);          // slot 38
CORVID_ABI_OFFSET(DLL_FUNCTIONS, pfnAddToFullPack, 156);             // slot 39
CORVID_ABI_OFFSET(DLL_FUNCTIONS, pfnCreateBaseline, 160);            // slot 40
CORVID_ABI_OFFSET(DLL_FUNCTIONS, pfnRegisterEncoders, 164);          // slot 41
CORVID_ABI_OFFSET(DLL_FUNCTIONS, pfnGetWeaponData, 168);             // slot 42
CORVID_ABI_OFFSET(DLL_FUNCTIONS, pfnCmdStart, 172);                  // slot 43
CORVID_ABI_OFFSET(DLL_FUNCTIONS, pfnCmdEnd, 176);                    // slot 44
CORVID_ABI_OFFSET(DLL_FUNCTIONS, pfnConnectionlessPacket, 180);      // slot 45
CORVID_ABI_OFFSET(DLL_FUNCTIONS, pfnGetHullBounds, 184);             // slot 46
CORVID_ABI_OFFSET(DLL_FUNCTIONS, pfnCreateInstancedBaselines, 188);  // slot 47
// pfnInconsistentFile at 48 × 4 = 192 is the hook through which the engine reports a consistency
// mismatch.
CORVID_ABI_OFFSET(DLL_FUNCTIONS, pfnInconsistentFile, 192);          // slot 48
CORVID_ABI_OFFSET(DLL_FUNCTIONS, pfnAllowLagCompensation, 196);      // slot 49

// Five slots: 5 × 4 = 20.
CORVID_ABI_SIZE(NEW_DLL_FUNCTIONS, 20);
CORVID_ABI_OFFSET(NEW_DLL_FUNCTIONS, pfnOnFreeEntPrivateData, 0);  // slot 0
CORVID_ABI_OFFSET(NEW_DLL_FUNCTIONS, pfnGameShutdown, 4);          // slot 1
CORVID_ABI_OFFSET(NEW_DLL_FUNCTIONS, pfnShouldCollide, 8);         // slot 2
CORVID_ABI_OFFSET(NEW_DLL_FUNCTIONS, pfnCvarValue, 12);            // slot 3
CORVID_ABI_OFFSET(NEW_DLL_FUNCTIONS, pfnCvarValue2, 16);           // slot 4

// Eighteen slots: 18 × 4 = 72.
CORVID_ABI_SIZE(mutil_funcs_t, 72);
CORVID_ABI_OFFSET(mutil_funcs_t, pfnLogConsole, 0);             // slot 0
// pfnLogMessage at 4 is the call behind the "Added" and "Refused" log lines of the lock and
// consistency commands.
CORVID_ABI_OFFSET(mutil_funcs_t, pfnLogMessage, 4);             // slot 1
CORVID_ABI_OFFSET(mutil_funcs_t, pfnLogError, 8);               // slot 2
CORVID_ABI_OFFSET(mutil_funcs_t, pfnLogDeveloper, 12);          // slot 3
CORVID_ABI_OFFSET(mutil_funcs_t, pfnCenterSay, 16);             // slot 4
CORVID_ABI_OFFSET(mutil_funcs_t, pfnCenterSayParms, 20);        // slot 5
CORVID_ABI_OFFSET(mutil_funcs_t, pfnCenterSayVarargs, 24);      // slot 6
CORVID_ABI_OFFSET(mutil_funcs_t, pfnCallGameEntity, 28);        // slot 7
CORVID_ABI_OFFSET(mutil_funcs_t, pfnGetUserMsgID, 32);          // slot 8
CORVID_ABI_OFFSET(mutil_funcs_t, pfnGetUserMsgName, 36);        // slot 9
CORVID_ABI_OFFSET(mutil_funcs_t, pfnGetPluginPath, 40);         // slot 10
CORVID_ABI_OFFSET(mutil_funcs_t, pfnGetGameInfo, 44);           // slot 11
CORVID_ABI_OFFSET(mutil_funcs_t, pfnLoadPlugin, 48);            // slot 12
CORVID_ABI_OFFSET(mutil_funcs_t, pfnUnloadPlugin, 52);          // slot 13
CORVID_ABI_OFFSET(mutil_funcs_t, pfnUnloadPluginByHandle, 56);  // slot 14
CORVID_ABI_OFFSET(mutil_funcs_t, pfnIsQueryingClientCvar, 60);  // slot 15
CORVID_ABI_OFFSET(mutil_funcs_t, pfnMakeRequestID, 64);         // slot 16
CORVID_ABI_OFFSET(mutil_funcs_t, pfnGetHookTables, 68);         // slot 17

// Eight slots: 8 × 4 = 32. Each plain entry at an offset of 8k is followed by its _Post entry at
// 8k + 4.
CORVID_ABI_SIZE(META_FUNCTIONS, 32);
CORVID_ABI_OFFSET(META_FUNCTIONS, pfnGetEntityAPI, 0);              // slot 0
CORVID_ABI_OFFSET(META_FUNCTIONS, pfnGetEntityAPI_Post, 4);         // slot 1
CORVID_ABI_OFFSET(META_FUNCTIONS, pfnGetEntityAPI2, 8);             // slot 2
CORVID_ABI_OFFSET(META_FUNCTIONS, pfnGetEntityAPI2_Post, 12);       // slot 3
CORVID_ABI_OFFSET(META_FUNCTIONS, pfnGetNewDLLFunctions, 16);       // slot 4
CORVID_ABI_OFFSET(META_FUNCTIONS, pfnGetNewDLLFunctions_Post, 20);  // slot 5
CORVID_ABI_OFFSET(META_FUNCTIONS, pfnGetEngineFunctions, 24);       // slot 6
CORVID_ABI_OFFSET(META_FUNCTIONS, pfnGetEngineFunctions_Post, 28);  // slot 7

// 40 bytes: clip_maxs at 28 plus 12.
CORVID_ABI_SIZE(hull_t, 40);
// clipnodes and planes are pointers and firstclipnode and lastclipnode are integers, 4 bytes each
// from 0 to 12.
CORVID_ABI_OFFSET(hull_t, clipnodes, 0);
CORVID_ABI_OFFSET(hull_t, planes, 4);
CORVID_ABI_OFFSET(hull_t, firstclipnode, 8);
CORVID_ABI_OFFSET(hull_t, lastclipnode, 12);
// clip_mins and clip_maxs are vectors at 16 and 28.
CORVID_ABI_OFFSET(hull_t, clip_mins, 16);
CORVID_ABI_OFFSET(hull_t, clip_maxs, 28);

#undef CORVID_ABI_SIZE
#undef CORVID_ABI_OFFSET
#endif
