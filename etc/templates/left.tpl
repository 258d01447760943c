<!DOCTYPE html>
<html lang="zh-CN">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>账户与比赛 · Orvak 评测系统</title>
<link rel="icon" href="/logo.svg" type="image/svg+xml">
<link rel="stylesheet" href="/style.css">
<script src="/judge.js" defer></script>
</head>
<body class="side" data-start="{DurationSeconds}" data-end="{EndMs}" data-now="{ServerNow}" data-notice="{NoticeId}" data-state="{if IsLogin}in{else IsLogin}out{end IsLogin}-{if IsMatchStart}running{else IsMatchStart}idle{end IsMatchStart}">
<div class="side-brand"><img src="/logo.svg" alt="" width="36" height="36"><span><b>Orvak 评测系统</b><small>程序设计竞赛</small></span></div>

<section class="panel match">
<h2>比赛状态</h2>
{if IsMatchStart}
<p class="match-state running"><span class="dot"></span>比赛进行中</p>
{if HasEnd}
<p class="clock countdown" title="比赛剩余时间">剩余时间</p>
<p class="note match-times">开始 {StartTime} · 结束 <b class="end-time">{EndTime}</b></p>
{else HasEnd}
<p class="clock" title="比赛已进行时间">进行中</p>
<p class="note match-times">开始 {StartTime} · 不限时</p>
{end HasEnd}
{else IsMatchStart}
<p class="match-state"><span class="dot"></span>{if IsMatchOver}比赛已结束{else IsMatchOver}比赛未开始{end IsMatchOver}</p>
{if IsMatchOver}<p class="note last-start">上次比赛开始于 {StartTime}</p>{end IsMatchOver}
{end IsMatchStart}
{if HasFreeze}<p class="note freeze{if IsFrozen} frozen{end IsFrozen}">{if IsFrozen}已封榜（{FreezeTime} 起），排名停在封榜时刻{else IsFrozen}{FreezeTime} 起封榜{end IsFrozen}</p>{end HasFreeze}
</section>

{if HasNotices}
<section class="panel notices" aria-label="公告">
<h2>公告</h2>
<ul class="notice-list">
{loop notice}
<li><time>{notice.time}</time> <span>{notice.text}</span></li>
{end notice}
</ul>
</section>
{end HasNotices}

{if IsLogin}
<section class="panel account">
<h2>当前用户</h2>
<p class="who">{UserName}</p>
<p class="links">{ifnot IsAdmin}<a href="/status?id={UserName}" target="main">我的提交</a>{end IsAdmin}</p>
<form class="logout" method="post" action="/logout" target="_top"><button class="button ghost" type="submit">退出登录</button></form>
</section>
{else IsLogin}
<form class="panel login" method="post" action="/check">
<h2>登录</h2>
{if LoginFailed}<p class="form-error" role="alert">用户名或密码错误，请重新输入密码。</p>{end LoginFailed}
<label>用户名 <input type="text" name="username" required autocomplete="username" placeholder="用户名" value="{LoginName}"></label>
<label>密码 <input type="password" name="password" autocomplete="current-password" placeholder="密码"{if LoginFailed} autofocus{end LoginFailed}></label>
<button class="button" type="submit">登录</button>
<p class="links"><a href="/reg" target="main">注册新账号</a></p>
</form>
{end IsLogin}

{if IsAdmin}
<section class="panel admin">
<h2>比赛控制</h2>
{if HasControlMsg}<p class="control-msg" role="alert">{ControlMsg}</p>{end HasControlMsg}
{if IsMatchStart}
<form method="post" action="/left" class="button-row">
<button class="button stop" type="submit" name="endmatch" value="1" data-confirm="确定要结束比赛吗？比赛结束后计时停止。">结束比赛</button>
<button class="button ghost" type="submit" name="startmatch" value="1" title="从现在起重新计时，不限时" data-confirm="确定要重新计时吗？比赛时间将从现在起重新计算，已用的时间作废，结束时间和封榜一并取消。">重新计时</button>
</form>
{else IsMatchStart}
<form method="post" action="/left" class="start-form">
<label>时长（分钟） <input type="number" name="length" min="1" max="43200" inputmode="numeric" placeholder="如 180"></label>
<label>或结束于 <input type="datetime-local" name="endat"></label>
<label>结束前封榜（分钟） <input type="number" name="freeze" min="0" max="43200" inputmode="numeric" placeholder="不封榜"></label>
<button class="button go" type="submit" name="startmatch" value="1" data-confirm="确定要开始比赛吗？比赛从现在起计时。">开始比赛</button>
</form>
{end IsMatchStart}
{if IsFrozen}
<form method="post" action="/left">
<button class="button ghost" type="submit" name="unfreeze" value="1" data-confirm="确定要解除封榜吗？选手将立即看到实时排名。">解除封榜</button>
</form>
{end IsFrozen}
<form method="post" action="/left" class="notice-form">
<label>发布公告 <textarea name="notice" rows="2" maxlength="500" required placeholder="所有选手的侧栏都会显示"></textarea></label>
<button class="button" type="submit" name="announce" value="1">发布</button>
</form>
<p class="note">比赛状态保存在服务器上，重启服务后继续计时。</p>
</section>
{end IsAdmin}
</body>
</html>
