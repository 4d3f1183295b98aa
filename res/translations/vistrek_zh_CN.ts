<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>vistrek::AccessCommands</name>
    <message>
        <source>Wrong username or password!</source>
        <translation>用户名或密码错误!</translation>
    </message>
    <message>
        <source>Status:This device is decoder,it cannot be seen version information!</source>
        <translation>状态:该设备是解码器,不能查看版本信息!</translation>
    </message>
    <message>
        <source>Program compile time:</source>
        <translation>程序编译时间:</translation>
    </message>
    <message>
        <source>
 Version:</source>
        <translation>
 版本:</translation>
    </message>
    <message>
        <source>
BSP Compile time:</source>
        <translation>
BSP编译时间:</translation>
    </message>
    <message>
        <source>
BSP Version:</source>
        <translation>
BSP版本:</translation>
    </message>
    <message>
        <source>
 Web compile time:</source>
        <translation>
 网页编译时间:</translation>
    </message>
    <message>
        <source>
 Web version:</source>
        <translation>
 网页版本:</translation>
    </message>
    <message>
        <source>Status:This device is decoder,it cannot synchronization time!</source>
        <translation>状态:该设备是解码器,不能同步时间!</translation>
    </message>
    <message>
        <source>Status:Synchronization time successful!</source>
        <translation>状态:同步时间成功!</translation>
    </message>
    <message>
        <source>Status:Synchronization time failed!</source>
        <translation>状态:同步时间失败!</translation>
    </message>
    <message>
        <source>Status:This device is decoder,it cannot open web!</source>
        <translation>状态:该设备是解码器,不能打开网页!</translation>
    </message>
    <message>
        <source>Status:This device is decoder,it cannot check users!</source>
        <translation>状态:该设备是解码器,不能查看用户!</translation>
    </message>
    <message>
        <source>Status:Linking server %1</source>
        <translation>状态:正在连接服务器 %1</translation>
    </message>
    <message>
        <source>Status:Check users over!</source>
        <translation>状态:查看用户结束!</translation>
    </message>
    <message>
        <source>Status:This device is decoder,it cannot set!</source>
        <translation>状态:该设备是解码器,不能远程配置!</translation>
    </message>
    <message>
        <source>Status:Link server %1 successful</source>
        <translation>状态:连接服务器 %1 成功</translation>
    </message>
    <message>
        <source>Status:Link server %1 failed</source>
        <translation>状态:连接服务器 %1 失败</translation>
    </message>
    <message>
        <source>Getting device running time...</source>
        <translation>正在获取设备运行时间...</translation>
    </message>
    <message>
        <source>Get device running time successful!</source>
        <translation>获取设备运行时间成功!</translation>
    </message>
    <message>
        <source>Get device running time failed!</source>
        <translation>获取设备运行时间失败!</translation>
    </message>
    <message>
        <source>Clock not read: %1</source>
        <translation>未读到时钟: %1</translation>
    </message>
    <message>
        <source>Clock offset: +%1 s (the device is ahead of the PC)</source>
        <translation>时钟偏差: +%1 秒 (设备比电脑快)</translation>
    </message>
    <message>
        <source>Clock offset: %1 s (the device is behind the PC)</source>
        <translation>时钟偏差: %1 秒 (设备比电脑慢)</translation>
    </message>
    <message>
        <source>Clock offset: 0 s</source>
        <translation>时钟偏差: 0 秒</translation>
    </message>
    <message>
        <source>Largest clock offset: %1 s (%2)</source>
        <translation>最大时钟偏差: %1 秒 (%2)</translation>
    </message>
    <message numerus="yes">
        <source>%n clock(s) unread: %1</source>
        <translation>
            <numerusform>%n 台时钟未读到: %1</numerusform>
        </translation>
    </message>
    <message>
        <source>the device library cannot read clocks</source>
        <translation>设备库不支持读取时钟</translation>
    </message>
</context>
<context>
    <name>vistrek::BadPointDetections</name>
    <message>
        <source>Overtime(err_no): %1</source>
        <translation>超时(错误号): %1</translation>
    </message>
    <message>
        <source>Detect done!</source>
        <translation>检测完成!</translation>
    </message>
    <message>
        <source>Detecting bad points....</source>
        <translation>正在检测坏点....</translation>
    </message>
    <message>
        <source>Detect failed,cannot start the detection thread!</source>
        <translation>检测失败,无法启动检测线程!</translation>
    </message>
</context>
<context>
    <name>vistrek::BadPointsDialog</name>
    <message>
        <source>Bad points detect</source>
        <translation>坏点校验</translation>
    </message>
    <message>
        <source>Static BP min:</source>
        <translation>允许静态坏点最小个数:</translation>
    </message>
    <message>
        <source>Static BP max:</source>
        <translation>允许静态坏点最大个数:</translation>
    </message>
    <message>
        <source>Static BP NUM:</source>
        <translation>检测到的坏点数量:</translation>
    </message>
    <message>
        <source>Before SENSOR,please close aperture or make lens dark</source>
        <translation>SENSOR坏点检测前请完全关闭光圈或遮黑镜头</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>CANCLE</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Detect results</source>
        <translation>坏点校验</translation>
    </message>
    <message>
        <source>Static BP min must be less than Static BP max: min 0 to %1, max 1 to %2!</source>
        <translation>允许静态坏点最小个数必须小于最大个数: 最小 0 到 %1, 最大 1 到 %2!</translation>
    </message>
</context>
<context>
    <name>vistrek::BatchReportDialog</name>
    <message>
        <source>IP Address</source>
        <translation>IP地址</translation>
    </message>
    <message>
        <source>MAC</source>
        <translation>MAC</translation>
    </message>
    <message>
        <source>Server Name</source>
        <translation>服务器名称</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>结果</translation>
    </message>
    <message>
        <source>Reason</source>
        <translation>原因</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>复制</translation>
    </message>
    <message>
        <source>Save...</source>
        <translation>保存...</translation>
    </message>
    <message>
        <source>CSV file (*.csv)|*.csv||</source>
        <translation>CSV 文件 (*.csv)|*.csv||</translation>
    </message>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>无法写入 %1: %2</translation>
    </message>
</context>
<context>
    <name>vistrek::ConnectedUsersDialog</name>
    <message>
        <source>CUT</source>
        <translation>强制断开</translation>
    </message>
    <message>
        <source>EXIT</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>Channel:</source>
        <translation>通道选择</translation>
    </message>
    <message>
        <source>USCount:</source>
        <translation>用户总数</translation>
    </message>
    <message>
        <source>Linked Users IP</source>
        <translation>查看当前连接的用户IP</translation>
    </message>
    <message>
        <source>User IP</source>
        <translation>用户IP</translation>
    </message>
    <message>
        <source>Link servr failed!</source>
        <translation>连接服务器失败!</translation>
    </message>
    <message>
        <source>Channel%1</source>
        <translation>通道%1</translation>
    </message>
    <message>
        <source>Get user IP failed!</source>
        <translation>获取用户IP失败!</translation>
    </message>
</context>
<context>
    <name>vistrek::DeviceTableModel</name>
    <message>
        <source>IP Address</source>
        <translation>IP地址</translation>
    </message>
    <message>
        <source>Dev Type</source>
        <translation>设备类型</translation>
    </message>
    <message>
        <source>Server Name</source>
        <translation>服务器名称</translation>
    </message>
    <message>
        <source>MAC</source>
        <translation>MAC</translation>
    </message>
    <message>
        <source>Web Port</source>
        <translation>WEB端口</translation>
    </message>
    <message>
        <source>Data Port</source>
        <translation>数据端口</translation>
    </message>
    <message>
        <source>Channel</source>
        <translation>通道数</translation>
    </message>
    <message>
        <source>Run Time</source>
        <translation>运行时间</translation>
    </message>
</context>
<context>
    <name>vistrek::LanConfigCommands</name>
    <message>
        <source>Status:modify failed!</source>
        <translation>状态:修改失败!</translation>
    </message>
    <message>
        <source>Status:modify done!</source>
        <translation>状态:修改完成!</translation>
    </message>
    <message>
        <source>Are you sure to restart this device?</source>
        <translation>确定要重启设备吗?</translation>
    </message>
    <message>
        <source>Status:restart successful!</source>
        <translation>状态:重启成功!</translation>
    </message>
    <message>
        <source>Status:restart failed 0!</source>
        <translation>状态:重启失败!</translation>
    </message>
    <message>
        <source>Are you sure to reset this device?</source>
        <translation>确定要恢复出厂设置吗?</translation>
    </message>
    <message>
        <source>Status:reset done!</source>
        <translation>状态:恢复完成!</translation>
    </message>
    <message>
        <source>Status:reset failed!</source>
        <translation>状态:恢复失败!</translation>
    </message>
</context>
<context>
    <name>vistrek::LanInventory</name>
    <message>
        <source>New: not found by the previous search</source>
        <translation>新设备: 上次搜索中没有</translation>
    </message>
    <message>
        <source>Moved: this MAC answered from %1 in the previous search</source>
        <translation>已移动: 上次搜索中该MAC来自 %1</translation>
    </message>
    <message>
        <source>Several MACs answered from this IP: %1</source>
        <translation>此IP有多个MAC应答: %1</translation>
    </message>
    <message>
        <source>This MAC answered from another IP too</source>
        <translation>此MAC也从另一个IP应答</translation>
    </message>
    <message>
        <source>CSV inventory (*.csv)|*.csv|JSON inventory (*.json)|*.json||</source>
        <translation>CSV 设备清单 (*.csv)|*.csv|JSON 设备清单 (*.json)|*.json||</translation>
    </message>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>无法写入 %1: %2</translation>
    </message>
    <message>
        <source>Status:inventory written to %1</source>
        <translation>状态:设备清单已写入 %1</translation>
    </message>
    <message>
        <source>Missing devices</source>
        <translation>缺失的设备</translation>
    </message>
    <message>
        <source>Search twice: the devices missing are those of the previous search that do not answer the last one.</source>
        <translation>请搜索两次: 缺失的设备是上次搜索到、本次没有应答的设备。</translation>
    </message>
    <message>
        <source>Every device of the previous search answered the last one.</source>
        <translation>上次搜索到的设备本次全部应答。</translation>
    </message>
    <message numerus="yes">
        <source>%n device(s) of the previous search did not answer the last one.</source>
        <translation>
            <numerusform>上次搜索到的 %n 台设备本次没有应答。</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>vistrek::LoginDialog</name>
    <message>
        <source>LOGIN</source>
        <translation>登录</translation>
    </message>
    <message>
        <source>Username:</source>
        <translation>用户名</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>密  码</translation>
    </message>
</context>
<context>
    <name>vistrek::MainDialog</name>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Status:searching device...</source>
        <translation>状态:正在搜索设备...</translation>
    </message>
    <message>
        <source>Status:search done!</source>
        <translation>状态:搜索完成!</translation>
    </message>
    <message>
        <source>Open WEB</source>
        <translation>打开网页</translation>
    </message>
    <message>
        <source>BatchRestart</source>
        <translation>批量重启</translation>
    </message>
    <message>
        <source>BatchReset</source>
        <translation>批量恢复</translation>
    </message>
    <message>
        <source>BatchUpgrade</source>
        <translation>批量升级</translation>
    </message>
    <message>
        <source>Syn Time</source>
        <translation>同步时间</translation>
    </message>
    <message>
        <source>Version Info</source>
        <translation>版本信息</translation>
    </message>
    <message>
        <source>Dead Point</source>
        <translation>坏点检测</translation>
    </message>
    <message>
        <source>Run Time</source>
        <translation>运行时间</translation>
    </message>
    <message>
        <source>Modify</source>
        <translation>修改</translation>
    </message>
    <message>
        <source>Check users</source>
        <translation>查看用户</translation>
    </message>
    <message>
        <source>Remote set</source>
        <translation>远程配置</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>搜索</translation>
    </message>
    <message>
        <source>OUT</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>Systemtime</source>
        <translation>系统时间</translation>
    </message>
    <message>
        <source>Status:</source>
        <translation>状态:</translation>
    </message>
</context>
<context>
    <name>vistrek::NetParamDialog</name>
    <message>
        <source>Servername:</source>
        <translation>服务器名称:</translation>
    </message>
    <message>
        <source>IP:</source>
        <translation>IP地址:</translation>
    </message>
    <message>
        <source>Netmask:</source>
        <translation>子网掩码:</translation>
    </message>
    <message>
        <source>Gateway:</source>
        <translation>默认网关:</translation>
    </message>
    <message>
        <source>Multi IP:</source>
        <translation>多播地址:</translation>
    </message>
    <message>
        <source>WEB port:</source>
        <translation>WEB端口:</translation>
    </message>
    <message>
        <source>Local port:</source>
        <translation>本地端口:</translation>
    </message>
    <message>
        <source>Multi port:</source>
        <translation>多播端口:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>CANCLE</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Modify net param</source>
        <translation>网络参数修改</translation>
    </message>
    <message>
        <source>Please enter a valid IP address!</source>
        <translation>请输入有效的IP地址!</translation>
    </message>
    <message>
        <source>Please enter a valid netmask!</source>
        <translation>请输入有效的子网掩码!</translation>
    </message>
    <message>
        <source>Please enter a valid gateway!</source>
        <translation>请输入有效的默认网关!</translation>
    </message>
    <message>
        <source>Please enter a valid multicast IP!</source>
        <translation>请输入有效的多播地址!</translation>
    </message>
    <message>
        <source>Please enter a valid DNS address!</source>
        <translation>请输入有效的DNS地址!</translation>
    </message>
    <message>
        <source>WEB port must be between 1 and 65535!</source>
        <translation>WEB端口必须在1到65535之间!</translation>
    </message>
    <message>
        <source>Local port must be between 1 and 65535!</source>
        <translation>本地端口必须在1到65535之间!</translation>
    </message>
    <message>
        <source>Multi port must be between 0 and 65535!</source>
        <translation>多播端口必须在0到65535之间!</translation>
    </message>
</context>
<context>
    <name>vistrek::PasswordChange</name>
    <message>
        <source>The device refused the user name or current password.</source>
        <translation>设备拒绝了用户名或当前密码。</translation>
    </message>
    <message>
        <source>The device refused the new password.</source>
        <translation>设备拒绝了新密码。</translation>
    </message>
    <message>
        <source>The device library cannot change passwords.</source>
        <translation>设备库不支持修改密码。</translation>
    </message>
    <message>
        <source>Skipped</source>
        <translation>已跳过</translation>
    </message>
    <message>
        <source>A decoder has no login account to change.</source>
        <translation>解码器没有可修改的登录账号。</translation>
    </message>
    <message>
        <source>Changed</source>
        <translation>已修改</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>失败</translation>
    </message>
    <message>
        <source>Changing passwords...</source>
        <translation>正在修改密码...</translation>
    </message>
    <message>
        <source>Passwords changed: %1, failed: %2, decoders skipped: %3</source>
        <translation>已修改密码: %1, 失败: %2, 跳过的解码器: %3</translation>
    </message>
    <message>
        <source>Status:Change password over!</source>
        <translation>状态:修改密码结束!</translation>
    </message>
    <message>
        <source>Change password</source>
        <translation>修改密码</translation>
    </message>
    <message>
        <source>The new password has %1 to %2 characters with at least three of: lower-case letters, upper-case letters, digits, symbols. It is neither the factory password nor the user name.</source>
        <translation>新密码为 %1 到 %2 个字符, 至少包含小写字母、大写字母、数字、符号中的三种, 且不能是出厂密码或用户名。</translation>
    </message>
    <message>
        <source>That is the factory password.</source>
        <translation>这是出厂密码。</translation>
    </message>
    <message>
        <source>That is the user name.</source>
        <translation>这是用户名。</translation>
    </message>
    <message>
        <source>It needs %1 to %2 characters.</source>
        <translation>需要 %1 到 %2 个字符。</translation>
    </message>
    <message>
        <source>It needs three kinds of characters.</source>
        <translation>需要三种字符。</translation>
    </message>
</context>
<context>
    <name>vistrek::PasswordDialog</name>
    <message>
        <source>Change password</source>
        <translation>修改密码</translation>
    </message>
    <message>
        <source>User name:</source>
        <translation>用户名:</translation>
    </message>
    <message>
        <source>Current password:</source>
        <translation>当前密码:</translation>
    </message>
    <message>
        <source>New password:</source>
        <translation>新密码:</translation>
    </message>
    <message>
        <source>New password again:</source>
        <translation>再次输入新密码:</translation>
    </message>
    <message>
        <source>The two new passwords differ.</source>
        <translation>两次输入的新密码不一致。</translation>
    </message>
    <message>
        <source>The user name is empty.</source>
        <translation>用户名为空。</translation>
    </message>
</context>
<context>
    <name>vistrek::RemoteParamHost</name>
    <message>
        <source>No remote settings control in %1.</source>
        <translation>%1 中没有远程配置控件。</translation>
    </message>
    <message>
        <source>The remote settings control %1 cannot be loaded: %2</source>
        <translation>无法加载远程配置控件 %1: %2</translation>
    </message>
</context>
<context>
    <name>vistrek::RowPicking</name>
    <message>
        <source>Please select device to modify!</source>
        <translation>请选择要修改的设备!</translation>
    </message>
    <message>
        <source>Please select device!</source>
        <translation>请选择设备!</translation>
    </message>
    <message>
        <source>Please select decive to synchronization!</source>
        <translation>请选择要同步时间的设备!</translation>
    </message>
    <message>
        <source>Please select device to restart!</source>
        <translation>请选择要重启的设备!</translation>
    </message>
    <message>
        <source>Please select device to reset!</source>
        <translation>请选择要恢复的设备!</translation>
    </message>
    <message>
        <source>Please select device to upgrade!</source>
        <translation>请选择要升级的设备!</translation>
    </message>
    <message>
        <source>Please select device to detect!</source>
        <translation>请选择要检测的设备!</translation>
    </message>
    <message>
        <source>Please check the devices to change password!</source>
        <translation>请勾选要修改密码的设备!</translation>
    </message>
</context>
<context>
    <name>vistrek::RunTimeQuery</name>
    <message>
        <source>%1 DAYS %2 HOURS %3 MINUTES %4 SECONDS</source>
        <translation>%1天 %2小时 %3分 %4秒</translation>
    </message>
</context>
<context>
    <name>vistrek::TableMenu</name>
    <message>
        <source>Search dev</source>
        <translation>搜索设备</translation>
    </message>
    <message>
        <source>Modify param</source>
        <translation>修改参数</translation>
    </message>
    <message>
        <source>Open Web</source>
        <translation>打开网页</translation>
    </message>
    <message>
        <source>Remote Set</source>
        <translation>远程配置</translation>
    </message>
    <message>
        <source>Synchron time</source>
        <translation>同步时间</translation>
    </message>
    <message>
        <source>Check users</source>
        <translation>查看用户</translation>
    </message>
    <message>
        <source>Show version</source>
        <translation>版本信息</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>Export inventory...</source>
        <translation>导出设备清单...</translation>
    </message>
    <message>
        <source>Missing devices...</source>
        <translation>缺失的设备...</translation>
    </message>
    <message>
        <source>Change password...</source>
        <translation>修改密码...</translation>
    </message>
    <message>
        <source>Retry failed upgrades...</source>
        <translation>重试失败的升级...</translation>
    </message>
</context>
<context>
    <name>vistrek::UpgradeBatch</name>
    <message>
        <source>Status：Upgrading，there have %1 more</source>
        <translation>状态：正在升级，还剩 %1 台</translation>
    </message>
    <message>
        <source>Status：All upgrade done</source>
        <translation>状态：全部升级完成</translation>
    </message>
    <message>
        <source>%1 is not a regular file of its own (a link or something else stands there), so nothing was written through it: %2 upgrade result line(s) were printed on the standard error output instead.</source>
        <translation>%1 不是独立的普通文件 (那里是链接或其他东西), 因此没有写入: %2 行升级结果已改为输出到标准错误输出。</translation>
    </message>
    <message>
        <source>%1 upgrade result line(s) could not be written to the log %2; they were printed on the standard error output instead.</source>
        <translation>%1 行升级结果无法写入日志 %2, 已改为输出到标准错误输出。</translation>
    </message>
    <message>
        <source>%1 confirmed, %2 failed, %3 unknown, %4 skipped</source>
        <translation>%1 台已确认, %2 台失败, %3 台未知, %4 台跳过</translation>
    </message>
    <message>
        <source>Upgrade: %1 of %2 devices done (%3)</source>
        <translation>升级: %2 台中已完成 %1 台 (%3)</translation>
    </message>
    <message>
        <source>Upgrade report: %1 (%2)</source>
        <translation>升级报告: %1 (%2)</translation>
    </message>
    <message>
        <source>Upgrade report: %1 (not written to %2: %3)</source>
        <translation>升级报告: %1 (未能写入 %2: %3)</translation>
    </message>
</context>
<context>
    <name>vistrek::UpgradeCommand</name>
    <message>
        <source>Are you sure to upgrade this device?</source>
        <translation>确定要升级设备吗?</translation>
    </message>
    <message>
        <source>Open file failed!</source>
        <translation>打开文件失败!</translation>
    </message>
    <message>
        <source>The upgrade file&apos;s path is too long (%1 bytes; at most %2 fit): move the file to a shorter path.
%3</source>
        <translation>升级文件的路径太长 (%1 字节; 最多 %2 字节): 请把文件移到较短的路径。
%3</translation>
    </message>
    <message>
        <source>This file is an ITM image: choose it with the ITM browse button to send it.</source>
        <translation>此文件是 ITM 镜像: 请用 ITM 的浏览按钮选择它。</translation>
    </message>
    <message>
        <source>This file is a ROM image: choose it with the ROM browse button to send it.</source>
        <translation>此文件是 ROM 镜像: 请用 ROM 的浏览按钮选择它。</translation>
    </message>
    <message>
        <source>An upgrade batch is still running.</source>
        <translation>批量升级仍在进行。</translation>
    </message>
    <message>
        <source>No device of the last upgrade batch failed or stayed unknown.</source>
        <translation>上次批量升级中没有失败或结果未知的设备。</translation>
    </message>
    <message>
        <source>Upgrade again the %1 device(s) of the last batch that failed or stayed unknown, with the same file and account?</source>
        <translation>用相同的文件和账号, 重新升级上次批量中失败或结果未知的 %1 台设备?</translation>
    </message>
    <message>
        <source>The last upgrade batch is still confirming its devices; start the next one once its report is complete.</source>
        <translation>上次批量升级仍在确认设备; 请在其报告完成后再开始下一批。</translation>
    </message>
</context>
<context>
    <name>vistrek::UpgradeFileDialog</name>
    <message>
        <source>ITM</source>
        <translation>ITM文件选择</translation>
    </message>
    <message>
        <source>UP ITM(*.itm)</source>
        <translation>升级ITM(*.itm)</translation>
    </message>
    <message>
        <source>UP WEB(*.rom)</source>
        <translation>升级网页(*.rom)</translation>
    </message>
    <message>
        <source>View</source>
        <translation>浏览</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>CANCLE</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Please select upgrade file!</source>
        <translation>请选择升级文件!</translation>
    </message>
</context>
</TS>
