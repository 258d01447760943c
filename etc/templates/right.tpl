<!DOCTYPE html>
<html lang="zh-CN">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>欢迎 · Orvak 评测系统</title>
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
<main class="content">
<section class="hero">
<h1>欢迎参加程序设计竞赛</h1>
{if IsLogin}
<p>{UserName}，你好！打开题目列表，读题、编程、提交，评测结果会出现在状态页。</p>
{else IsLogin}
<p>请先在侧栏登录；还没有账号？<a href="/reg">注册一个</a>，只需要用户名和密码。</p>
{end IsLogin}
</section>

<nav class="tiles" aria-label="快速入口">
<a class="tile" href="/problemset"><svg width="28" height="28" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><path d="M7 3h8l4 4v14H7z"/><path d="M15 3v4h4M10 12h6M10 16h6"/></svg><b>题目列表</b><span>本场比赛的全部题目</span></a>
<a class="tile" href="/status"><svg width="28" height="28" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><path d="M3 12h4l3-8 4 16 3-8h4"/></svg><b>提交状态</b><span>查看每次提交的评测结果</span></a>
<a class="tile" href="/standing"><svg width="28" height="28" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><path d="M5 21V11M12 21V4M19 21v-7"/></svg><b>实时排名</b><span>按成绩与用时排序</span></a>
<a class="tile" href="/faq"><svg width="28" height="28" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><circle cx="12" cy="12" r="9"/><path d="M9.6 9.2a2.5 2.5 0 1 1 3.4 2.3c-.7.3-1 .8-1 1.6M12 16.8v.2"/></svg><b>常见问题</b><span>评测结果与规则说明</span></a>
</nav>

<section class="card">
<h2>参赛流程</h2>
<ol class="steps">
<li><b>注册并登录。</b>用户名可以用字母、数字、下划线和汉字，不能含空格或标点。</li>
<li><b>阅读题目。</b>每道题给出时间限制、内存限制和输入输出样例。</li>
<li><b>提交程序。</b>在题目页下方选择语言、粘贴源代码后提交；程序从标准输入读入、向标准输出写出。</li>
<li><b>查看结果。</b>新提交显示为“等待测评”，评测完成后状态页会给出结果、得分、用时和内存。</li>
</ol>
{if IsMatchStart}
<p class="notice ok">比赛正在进行，祝你取得好成绩！</p>
{else IsMatchStart}
<p class="muted">比赛是否开始以侧栏的“比赛状态”为准。</p>
{end IsMatchStart}
</section>

{if IsAdmin}
<section class="card">
<h2>组织者须知</h2>
<p class="muted">以管理员账号登录后，侧栏会出现“比赛控制”，可以开始、重新计时或结束比赛；在状态页点击某次提交的语言即可查看其源程序。</p>
</section>
{end IsAdmin}
</main>
<footer class="foot">Orvak 评测系统 · 程序设计竞赛</footer>
</body>
</html>
