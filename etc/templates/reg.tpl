<!DOCTYPE html>
<html lang="zh-CN">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>注册 · Orvak 评测系统</title>
<link rel="icon" href="/logo.svg" type="image/svg+xml">
<link rel="stylesheet" href="/style.css">
<script src="/judge.js" defer></script>
</head>
<body class="page">
<header class="topbar">
<a class="brand" href="/" target="_top"><img src="/logo.svg" alt="" width="26" height="26"> Orvak 评测系统</a>
<nav class="mainnav" aria-label="主导航">
<a href="/problemset"><svg width="17" height="17" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><path d="M7 3h8l4 4v14H7z"/><path d="M15 3v4h4M10 12h6M10 16h6"/></svg>题目</a>
<a href="/status"><svg width="17" height="17" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><path d="M3 12h4l3-8 4 16 3-8h4"/></svg>状态</a>
<a href="/standing"><svg width="17" height="17" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><path d="M5 21V11M12 21V4M19 21v-7"/></svg>排名</a>
<a href="/faq"><svg width="17" height="17" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><circle cx="12" cy="12" r="9"/><path d="M9.6 9.2a2.5 2.5 0 1 1 3.4 2.3c-.7.3-1 .8-1 1.6M12 16.8v.2"/></svg>帮助</a>
</nav>
</header>
<main class="content narrow">
<h1>注册新账号</h1>
{if IsGet}
<form class="card register" method="post" action="/reg">
<label class="field">用户名
<input type="text" name="user" required maxlength="32" autocomplete="username" value="{TypedName}">
<span class="hint">最多 32 个字符，可以用字母、数字、下划线和汉字，不能含空格和标点符号。</span>
</label>
<label class="field">密码
<input type="password" name="pass" required autocomplete="new-password">
</label>
<label class="field">确认密码
<input type="password" name="pass2" required autocomplete="new-password">
</label>
<button type="submit">注册</button>
</form>
{else IsGet}
{if IsError}
<div class="notice bad" role="alert"><h2>注册失败</h2><p>{ErrorMsg}</p></div>
<form class="card register" method="post" action="/reg">
<label class="field">用户名
<input type="text" name="user" required maxlength="32" autocomplete="username" value="{TypedName}">
<span class="hint">最多 32 个字符，可以用字母、数字、下划线和汉字，不能含空格和标点符号。</span>
</label>
<label class="field">密码
<input type="password" name="pass" required autocomplete="new-password" autofocus>
</label>
<label class="field">确认密码
<input type="password" name="pass2" required autocomplete="new-password">
</label>
<button type="submit">重新注册</button>
</form>
{else IsError}
<div class="notice ok"><h2>注册成功</h2><p>用户 <b>{UserName}</b> 已创建，现在可以在侧栏登录了。</p></div>
<p><a href="/problemset">先看看题目</a></p>
{end IsError}
{end IsGet}
</main>
<footer class="foot">Orvak 评测系统 · 程序设计竞赛</footer>
</body>
</html>
